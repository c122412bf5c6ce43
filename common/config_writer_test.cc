/*
 * Runs ConfigWriter against the in-memory file system of FakeServices and compares what is left
 * behind: the bytes under the target path, the names of the files and the number of open handles.
 * The first tests take the good path through Create, WriteLine and Close, and also compare the
 * fake's log of operations, because their order matters as much as the result. A parameterized
 * test then makes one operation fail at a time, and the last two leave a started writer without
 * calling Close. In those cases the old file must keep its bytes and be the only file.
 */
#include "common/config_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ending.h"
#include "platform/fake/fake_services.h"
#include "tests/case_name.h"
#include "tests/outcome.h"

namespace tarvolin {
namespace {

constexpr char kConfig[] = "/work/TARVOLIN.CFG";
constexpr char kOld[] = "C:\\OLD\\CHAIN.TXT\r\nC:\\OLD\\\r\n1\r\n2\r\n";

// The names of the files in the fake's current directory.
std::vector<std::string> FilesInWork(const FakeServices& fake) {
  // The names are full host paths, so a test that expects just kConfig also notices a leftover
  // beside it.
  std::vector<std::string> names;
  for (const auto& [path, bytes] : fake.files.files) names.push_back(path);
  return names;
}

// The error `steps` raised, 0 when none.

TEST(ConfigWriter, CloseFlushesAndThenPutsTheNewFileInPlace) {
  FakeServices fake;
  fake.files.AddFile(kConfig, kOld);
  ConfigWriter writer(fake.files, fake.environment);
  writer.Create();
  writer.WriteLine("C:\\BBS\\CHAIN.TXT");
  writer.WriteLine("");
  writer.WriteLine(" a,\"b\" ");
  EXPECT_EQ(fake.files.files[kConfig], kOld) << "untouched until Close";
  writer.Close();
  EXPECT_EQ(fake.files.files[kConfig], "C:\\BBS\\CHAIN.TXT\r\n\r\n a,\"b\" \r\n")
      << "the bytes as given, nothing quoted or trimmed, no old byte left";
  EXPECT_EQ(FilesInWork(fake), std::vector<std::string>{kConfig});
  EXPECT_EQ(fake.files.OpenCount(), 0);
  // The order is the point. The sync comes before the rename, so the target's name never refers to
  // data that has not been flushed, and the check comes before the create, so a refused target
  // leaves no new file.
  std::vector<std::string> expected = {
      "check /work/TARVOLIN.CFG", "create /work/TARVOLIN.CFG.new-1", "sync",
      "close /work/TARVOLIN.CFG.new-1",
      "rename /work/TARVOLIN.CFG.new-1 /work/TARVOLIN.CFG"};
  EXPECT_EQ(fake.files.log, expected);
  writer.Close();
  EXPECT_EQ(fake.files.log.size(), expected.size()) << "closing again does nothing";
}

TEST(ConfigWriter, MakesTheFileWhenThereWasNone) {
  FakeServices fake;
  ConfigWriter writer(fake.files, fake.environment);
  writer.Create();
  writer.WriteLine("x");
  writer.Close();
  EXPECT_EQ(fake.files.files[kConfig], "x\r\n");
  EXPECT_EQ(FilesInWork(fake), std::vector<std::string>{kConfig});
}

struct FailureCase {
  const char* name;
  // Runs after the old file is in place and before the writer exists, so the fault meets only the
  // writer's own calls.
  std::function<void(FakeFileSystem&)> arrange;
  int records;  // written before Close; enough of them fill the buffer
  ErrorNumber error;
  bool atCreate;  // the error comes from Create, before any new file exists
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// messages.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ConfigWriterFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ConfigWriterFailure, LeavesTheOldFileAndNoNewOne) {
  const FailureCase& c = GetParam();
  FakeServices fake;
  fake.files.AddFile(kConfig, kOld);
  c.arrange(fake.files);
  ConfigWriter writer(fake.files, fake.environment);
  ErrorNumber createError = ErrorNumberOf([&] { writer.Create(); });
  // Runs even when Create has raised, since that error was caught above. What it raises is
  // compared only for the cases in which Create succeeded.
  ErrorNumber laterError = ErrorNumberOf([&] {
    // Each record is 18 bytes and CR LF, 20 in all, so 5000 records come to 100000 bytes.
    for (int i = 0; i < c.records; ++i) writer.WriteLine("123456789012345678");
    writer.Close();
  });
  EXPECT_EQ(createError, c.atCreate ? c.error : kNoError);
  if (!c.atCreate) {
    EXPECT_EQ(laterError, c.error);
  }
  // The writer is still alive here, so the failing call itself must have closed and removed the
  // new file. Its destructor cannot have done it yet.
  EXPECT_EQ(fake.files.files[kConfig], kOld);
  EXPECT_EQ(FilesInWork(fake), std::vector<std::string>{kConfig});
  EXPECT_EQ(fake.files.OpenCount(), 0);
}

// For DiskFullAtClose the capacity is 34 + 10 = 44 bytes, as sizeof counts the terminating zero of
// kOld. The old file's 33 bytes and two records of 20 make 73, which is too much.
const FailureCase kFailureCases[] = {
    {"ReadOnlyFile", [](FakeFileSystem& f) { f.readOnly.insert(kConfig); }, 1, kPathFileAccessError,
     true},
    {"DirectoryNotWritable", [](FakeFileSystem& f) { f.readOnly.insert("/work"); }, 1,
     kPathFileAccessError, true},
    {"WriteProtectedDisk",
     [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kCheckWritable] = kPermissionDenied; }, 1,
     kPermissionDenied, true},
    {"DirectoryFull",
     [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kCreateBeside] = kTooManyFiles; }, 1,
     kTooManyFiles, true},
    {"DiskFullAtClose", [](FakeFileSystem& f) { f.capacity = sizeof kOld + 10; }, 2, kDiskFull,
     false},
    {"DiskFullAtAWriteLine",
     [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kWrite] = kDiskFull; }, 5000, kDiskFull,
     false},
    {"SyncFails", [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kSync] = kDeviceIoError; }, 1,
     kDeviceIoError, false},
    {"CloseFails", [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kClose] = kDeviceFault; }, 1,
     kDeviceFault, false},
    {"RenameFails",
     [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kRename] = kPathFileAccessError; }, 1,
     kPathFileAccessError, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigWriterFailure, testing::ValuesIn(kFailureCases), CaseName());

TEST(ConfigWriter, AnEndingBeforeCloseRemovesTheNewFile) {
  FakeServices fake;
  fake.files.AddFile(kConfig, kOld);
  std::optional<EndingKind> ending = EndingOf([&] {
    // Declared inside the lambda so that the ending destroys the writer before the checks below
    // look at the files.
    ConfigWriter writer(fake.files, fake.environment);
    writer.Create();
    writer.WriteLine("new");
    EndProgram(EndingKind::kBreak);
  });
  EXPECT_EQ(ending, EndingKind::kBreak);
  EXPECT_EQ(fake.files.files[kConfig], kOld);
  EXPECT_EQ(FilesInWork(fake), std::vector<std::string>{kConfig});
  EXPECT_EQ(fake.files.OpenCount(), 0);
}

TEST(ConfigWriter, LeavingItUnclosedRemovesTheNewFile) {
  FakeServices fake;
  fake.files.AddFile(kConfig, kOld);
  {
    // The inner block ends the writer's life by plain scope exit, with no error or ending under
    // way.
    ConfigWriter writer(fake.files, fake.environment);
    writer.Create();
    writer.WriteLine("new");
  }
  EXPECT_EQ(FilesInWork(fake), std::vector<std::string>{kConfig});
  EXPECT_EQ(fake.files.OpenCount(), 0);
  EXPECT_EQ(fake.files.files[kConfig], kOld);
}

}  // namespace
}  // namespace tarvolin

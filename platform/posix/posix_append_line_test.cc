// Appending a line to a file on the host: created as a new file is, through a link, never
// waiting at a FIFO nobody reads, and a clear error where nothing can be appended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix.h"
#include "tests/child_process.h"

namespace tarvolin {
namespace {

TEST(PosixAppendLine, CreatesAppendsAndFollowsALink) {
  testing::TemporaryDirectory directory;
  std::unique_ptr<FileSystem> files = MakePosixFiles();
  std::string log = directory.Path() + "/TARVOLIN.LOG";
  mode_t umaskBefore = umask(027);
  EXPECT_EQ(files->AppendLine(log, "one\n"), kNoError);
  umask(umaskBefore);
  struct stat info;
  ASSERT_EQ(stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "0644 less the umask";

  std::string link = directory.Path() + "/link.log";
  ASSERT_EQ(symlink(log.c_str(), link.c_str()), 0);
  EXPECT_EQ(files->AppendLine(link, "two\n"), kNoError);
  EXPECT_EQ(directory.Read("TARVOLIN.LOG"), "one\ntwo\n");
}

TEST(PosixAppendLine, FailsAtOnceWhereNothingCanBeAppended) {
  testing::TemporaryDirectory directory;
  std::unique_ptr<FileSystem> files = MakePosixFiles();
  std::string fifo = directory.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    ErrorNumber error;
  } cases[] = {
      {"a directory", directory.Path(), kPathFileAccessError},
      {"in a directory that does not exist", directory.Path() + "/none/TARVOLIN.LOG",
       kFileNotFound},
      {"a FIFO nobody reads", fifo, kDeviceUnavailable},
  };
  for (const Case& c : cases) EXPECT_EQ(files->AppendLine(c.path, "line\n"), c.error) << c.name;
}

}  // namespace
}  // namespace tarvolin

// Appending a line to a file on the host: created as a new file is, through a link, never
// waiting at a FIFO nobody reads, a clear error where nothing can be appended, whole lines on
// a full disk and with several writers at once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>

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

// The size limit of a process makes the kernel cut a write short as a full disk does.
TEST(PosixAppendLine, ALineCutShortByAFullDiskIsTakenBack) {
  testing::TemporaryDirectory directory;
  std::unique_ptr<FileSystem> files = MakePosixFiles();
  std::string log = directory.Path() + "/TARVOLIN.LOG";
  ASSERT_EQ(files->AppendLine(log, "first visit\n"), kNoError);

  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 20;  // room for 8 more bytes
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ErrorNumber cut = files->AppendLine(log, "second visit, longer than the room\n");
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(cut, kDiskFull);
  EXPECT_EQ(files->AppendLine(log, "third visit\n"), kNoError);
  EXPECT_EQ(directory.Read("TARVOLIN.LOG"), "first visit\nthird visit\n");
}

TEST(PosixAppendLine, WritersAtOnceNeverMixInsideALine) {
  testing::TemporaryDirectory directory;
  std::string log = directory.Path() + "/TARVOLIN.LOG";
  constexpr int kWriters = 4;
  constexpr int kLines = 300;
  constexpr size_t kLength = 999;  // the longest log line, its LF apart
  std::vector<pid_t> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::unique_ptr<FileSystem> files = MakePosixFiles();
      std::string line = std::string(kLength, static_cast<char>('a' + writer)) + "\n";
      for (int i = 0; i < kLines; ++i) {
        if (files->AppendLine(log, line) != kNoError) _exit(1);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream lines(directory.Read("TARVOLIN.LOG"));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_EQ(line.size(), kLength) << "line " << count;
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << count;
  }
  EXPECT_EQ(count, kWriters * kLines);
}

}  // namespace
}  // namespace tarvolin

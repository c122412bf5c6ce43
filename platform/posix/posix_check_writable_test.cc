// Whether a file may be written is found out without opening it: nobody waiting at a FIFO or
// a device notices the question, neither at the path itself nor at the end of a link there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix.h"
#include "tests/child_process.h"

namespace tarvolin {
namespace {

TEST(PosixCheckWritable, AsksWithoutOpening) {
  testing::TemporaryDirectory directory;
  std::string fifo = directory.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string linkToFifo = directory.Path() + "/PLAYER3.TRN";
  ASSERT_EQ(symlink(fifo.c_str(), linkToFifo.c_str()), 0);
  std::string plain = directory.Write("plain", "data");
  std::string readOnly = directory.Write("read-only", "data");
  chmod(readOnly.c_str(), 0444);
  std::string dangling = directory.Path() + "/dangling";
  ASSERT_EQ(symlink("none", dangling.c_str()), 0);

  // A reader waiting at the FIFO: a writer's open and close would show as a hang-up.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct Case {
    const char* name;
    std::string path;
    ErrorNumber error;
  } cases[] = {
      {"Fifo", fifo, kNoError},
      {"LinkToAFifo", linkToFifo, kNoError},
      {"PlainFile", plain, kNoError},
      {"Nothing", directory.Path() + "/none", kNoError},
      {"DanglingLink", dangling, kNoError},
      {"Directory", directory.Path(), kPathFileAccessError},
      {"ReadOnlyFile", readOnly, geteuid() == 0 ? kNoError : kPathFileAccessError},
  };
  std::unique_ptr<FileSystem> files = MakePosixFiles();
  for (const Case& c : cases) {
    EXPECT_EQ(files->CheckWritable(c.path), c.error) << c.name;
  }
  struct pollfd wait = {reader, POLLIN, 0};
  EXPECT_EQ(poll(&wait, 1, 0), 0) << "no writer came and went at the FIFO";
  close(reader);
}

}  // namespace
}  // namespace tarvolin

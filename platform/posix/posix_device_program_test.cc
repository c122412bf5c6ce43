// Programs started on a serial device (here a pseudo-terminal slave): the device as their
// standard input and output, set raw and held while they run, and the waits and ends of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/posix.h"
#include "tests/child_process.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin {
namespace {

// Whether another opener could take the device's lock now.
bool DeviceFree(const std::string& device) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

TEST(PosixDeviceProgram, RunsWithTheDeviceRawAndHeldAsItsStandardInputAndOutput) {
  testing::PseudoTerminal line;
  testing::TemporaryDirectory directory;
  std::unique_ptr<Clock> clock = MakePosixClock();
  std::unique_ptr<Process> owned = MakePosixProcess(*clock);
  Process& process = *owned;
  DeviceProgram program{"/bin/sh", {"/bin/sh", "-c", "read word; echo \"$word in $(pwd)\""},
                        directory.Path(), line.SlavePath(), 2400};
  ASSERT_EQ(process.StartOnDevice(program), 0);

  EXPECT_FALSE(DeviceFree(line.SlavePath())) << "held while the program runs";
  EXPECT_FALSE(line.SlaveExclusive()) << "by the lock alone, which dies with its holders";
  int fd = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  struct termios mode;
  ASSERT_EQ(tcgetattr(fd, &mode), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&mode), B2400);
  EXPECT_EQ(mode.c_cflag & (CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS | CLOCAL),
            static_cast<tcflag_t>(CS8 | CRTSCTS | CLOCAL));
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(mode.c_iflag & (PARMRK | INPCK | IXON | ICRNL), 0u) << "bytes pass unmarked";

  line.Type("hello\n");
  int exitCode = -1;
  EXPECT_EQ(process.WaitForChild(5000, &exitCode), ChildWait::kEnded);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(line.WaitFor("hello in " + directory.Path() + "\n", 5000)) << line.Output();
  EXPECT_TRUE(DeviceFree(line.SlavePath())) << "let go once the program has ended";
}

TEST(PosixDeviceProgram, CountsWhatTheProgramReadsAndEndsOneThatWaitsForEver) {
  testing::PseudoTerminal line;
  std::unique_ptr<Clock> clock = MakePosixClock();
  std::unique_ptr<Process> owned = MakePosixProcess(*clock);
  Process& process = *owned;
  ASSERT_EQ(process.StartOnDevice({"/bin/cat", {"/bin/cat"}, "", line.SlavePath(), 9600}), 0);
  int exitCode = -1;
  EXPECT_EQ(process.WaitForChild(50, &exitCode), ChildWait::kRunning);
  uint64_t before = process.ChildBytesRead().value_or(0);
  line.Type(std::string(3000, 'x'));
  line.WaitFor(std::string(3000, 'x'), 5000);  // cat has read them when they come back
  EXPECT_GE(process.ChildBytesRead().value_or(0), before + 3000);

  process.EndChild();
  EXPECT_EQ(process.WaitForChild(0, &exitCode), ChildWait::kEnded) << "nothing left to wait for";
  EXPECT_TRUE(DeviceFree(line.SlavePath()));
}

TEST(PosixDeviceProgram, ADeviceOrProgramThatFailsStartsNothing) {
  testing::PseudoTerminal line;
  testing::TemporaryDirectory directory;
  std::string plain = directory.Write("plain", "data");
  std::unique_ptr<Clock> clock = MakePosixClock();
  std::unique_ptr<Process> owned = MakePosixProcess(*clock);
  Process& process = *owned;
  EXPECT_EQ(process.StartOnDevice({"/bin/cat", {"/bin/cat"}, "", "/dev/null", 2400}), 68);
  EXPECT_EQ(process.StartOnDevice({"/bin/cat", {"/bin/cat"}, "", line.SlavePath(), 38400}), 68);
  EXPECT_EQ(process.StartOnDevice({plain, {plain}, "", line.SlavePath(), 2400}), 5);
  EXPECT_EQ(process.StartOnDevice({"/bin/cat", {"/bin/cat"}, directory.Path() + "/none",
                                   line.SlavePath(), 2400}),
            5);
  EXPECT_TRUE(DeviceFree(line.SlavePath()));
  int exitCode = -1;
  EXPECT_EQ(process.WaitForChild(0, &exitCode), ChildWait::kEnded);
}

}  // namespace
}  // namespace tarvolin

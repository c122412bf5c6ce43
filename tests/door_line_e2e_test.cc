// The door holding a real caller line: the caller hanging up, the BBS or another program
// ending the door with a signal, and the port held for the door alone while it runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/door_node.h"
#include "tests/process_tree.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 5000;

std::unique_ptr<ChildProcess> DoorAtTheMenu(DoorNode& node, const ChildOptions& options) {
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  EXPECT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs)) << node.caller.Output();
  EXPECT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  return door;
}

// Whether another program could take the device for itself now.
bool OthersCanLock(const std::string& device) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}

TEST(DoorLine, ACallerHangingUpAtTheMenuEndsTheDoorWithinASecond) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node, node.Options());
  node.caller.HangUp();
  EXPECT_EQ(door->Wait(1000), 0);
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes() + "Caller hung up.\r\n");
}

TEST(DoorLine, EndingSignalsEndTheDoorNormally) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    DoorNode node;
    std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node, node.Options());
    EXPECT_FALSE(OthersCanLock(node.caller.SlavePath()));
    door->Signal(signal);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << strsignal(signal);
    EXPECT_EQ(node.LocalOutput(), LocalScreenBytes()) << "no message";
    EXPECT_TRUE(OthersCanLock(node.caller.SlavePath())) << "the line was let go";
    node.caller.ReadQuiet(50, 200);
    EXPECT_EQ(node.caller.Output(), MenuBytes(false)) << "nothing more sent";
  }
}

TEST(DoorLine, ASignalAtATerminalConsoleLeavesItsModeRestored) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1}) {
    DoorNode node;
    PseudoTerminal console;
    {
      // A console in the usual line mode, which the door's raw mode must not outlive.
      int fd = open(console.SlavePath().c_str(), O_RDWR | O_NOCTTY);
      struct termios mode;
      tcgetattr(fd, &mode);
      mode.c_lflag |= ICANON | ECHO | ISIG;
      tcsetattr(fd, TCSANOW, &mode);
      close(fd);
    }
    ChildOptions options = node.Options();
    options.outputFile.clear();
    options.terminal = console.SlavePath();
    std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node, options);
    door->Signal(signal);
    int code = door->Wait(kDeadlineMs);
    if (signal == SIGUSR1) {
      EXPECT_EQ(code, 128 + signal) << strsignal(signal);
    } else {
      EXPECT_EQ(code, 0) << strsignal(signal);
    }
    int fd = open(console.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    struct termios mode;
    ASSERT_EQ(tcgetattr(fd, &mode), 0);
    close(fd);
    EXPECT_TRUE(mode.c_lflag & ICANON) << strsignal(signal);
    EXPECT_TRUE(mode.c_lflag & ECHO) << strsignal(signal);
  }
}

// A caller who hangs up while a program the door started has the line: by the time the
// program ends, nothing holds the pseudo-terminal, and the system may give its name to the
// next one opened, here a console in its normal mode. Taking the line back, the door must
// not take that terminal for its caller's line (set it raw, write to it).
TEST(DoorLine, AfterAHangUpTheDoorTakesNoOtherTerminalThatNowHasTheLinesName) {
  DoorNode node;
  std::string go = node.directory.Path() + "/go";
  // The stand-in ends when it is told to, or when the node is gone (a test that failed).
  node.directory.Write("bin/dsz", "#!/bin/sh\nwhile [ ! -e '" + go + "' ] && [ -d '" +
                                      node.directory.Path() + "' ]; do sleep 0.01; done\n");
  chmod((node.directory.Path() + "/bin/dsz").c_str(), 0755);
  ChildOptions options = node.Options();
  options.environment["PATH"] = node.directory.Path() + "/bin:/usr/bin:/bin";
  options.environment["TARVOLIN_DRIVE_C"] = node.directory.Path();
  options.unset.push_back("COMSPEC");
  std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node, options);
  node.caller.Type("U");
  long long deadline = NowMs() + kDeadlineMs;
  while (!RunsUnder(door->Pid(), "dsz") && NowMs() < deadline) usleep(2000);
  ASSERT_TRUE(RunsUnder(door->Pid(), "dsz"));
  const std::string lineName = node.caller.SlavePath();
  node.caller.HangUp();

  // New terminals, each held, until one gets the line's name: the system frees a name a
  // moment after its last close and gives the lowest free one. The door that keeps its line's
  // name leaves it to none of them.
  std::vector<std::unique_ptr<PseudoTerminal>> opened;
  for (int tries = 0; tries < 40; ++tries) {
    opened.push_back(std::make_unique<PseudoTerminal>(25, 80, PseudoTerminal::Mode::kNormal));
    if (opened.back()->SlavePath() == lineName) break;
    usleep(2000);
  }
  node.directory.Write("go", "");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  if (opened.back()->SlavePath() != lineName) return;  // the name stayed the line's
  PseudoTerminal& other = *opened.back();
  int fd = open(other.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  struct termios mode;
  ASSERT_EQ(tcgetattr(fd, &mode), 0);
  close(fd);
  EXPECT_TRUE(mode.c_lflag & ICANON) << "the other terminal was set raw";
  EXPECT_TRUE(mode.c_lflag & ECHO);
  other.ReadQuiet(50, 200);
  EXPECT_EQ(other.Output(), "") << "nothing written to the other terminal";
}

TEST(DoorLine, TheDoorHoldsThePortAloneAndTheHoldDiesWithIt) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node, node.Options());
  EXPECT_FALSE(OthersCanLock(node.caller.SlavePath()));
  door->Signal(SIGKILL);
  EXPECT_EQ(door->Wait(kDeadlineMs), 128 + SIGKILL);
  EXPECT_TRUE(OthersCanLock(node.caller.SlavePath())) << "no lock left behind";
  EXPECT_NE(node.caller.SlaveExclusive(), std::optional<bool>(true))
      << "nothing that shuts later openers out";
}

TEST(DoorLine, APortHeldByAnotherProgramIsUnavailable) {
  DoorNode node;
  int other = open(node.caller.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  std::unique_ptr<ChildProcess> door = node.StartDoor();
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_NE(node.LocalOutput().find("\r\nDevice unavailable in line No line number"),
            std::string::npos)
      << node.LocalOutput();
  close(other);
}

}  // namespace
}  // namespace tarvolin::testing

// The caller's line a BBS hands the door on a pseudo-terminal (standard input and output, or
// an inherited descriptor) goes back in the mode the door found it in, however the door ends:
// after Q, a transfer, the inactivity limit or an ending signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "tests/door_node.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 10000;  // far beyond what any of these takes
constexpr int kCallerFd = 7;

enum class Ending { kQuit, kTransfer, kIdle, kSignal };

struct Case {
  const char* name;
  const char* port;
  Ending ending;
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(DoorLineMode, AnInheritedTerminalIsLeftInTheModeItWasFound) {
  const Case cases[] = {
      {"stdio, Q", "stdio", Ending::kQuit},
      {"stdio, a transfer", "stdio", Ending::kTransfer},
      {"stdio, the inactivity limit", "stdio", Ending::kIdle},
      {"stdio, SIGTERM", "stdio", Ending::kSignal},
      {"fd:7, Q", "fd:7", Ending::kQuit},
      {"fd:7, SIGHUP", "fd:7", Ending::kSignal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorNode node;
    // A DSZ that ends at once, as after a transfer.
    std::string dsz = node.directory.Write("bin/DSZ", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(dsz, std::filesystem::perms::owner_all);
    PseudoTerminal line(25, 80, PseudoTerminal::Mode::kNormal);
    int slave = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios found;
    ASSERT_EQ(tcgetattr(slave, &found), 0);

    ChildOptions options = node.Options();
    options.environment["TARVOLIN_COM1"] = c.port;
    options.environment["PATH"] = node.directory.Path() + "/bin:" + getenv("PATH");
    options.unset.push_back("COMSPEC");
    options.errorFile = node.directory.Path() + "/local-screen";
    if (c.ending == Ending::kIdle) options.environment["TARVOLIN_IDLE_SECONDS"] = "1";
    if (std::string(c.port) == "stdio") {
      options.outputFile.clear();
      options.terminal = line.SlavePath();
    } else {
      options.inherited[kCallerFd] = slave;
    }
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    ASSERT_TRUE(line.WaitFor("Quit back to BBS", kDeadlineMs)) << line.Output();
    if (c.ending != Ending::kIdle) {  // a key wait that short shows no more than its end
      ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
      termios during;
      ASSERT_EQ(tcgetattr(slave, &during), 0);
      EXPECT_FALSE(SameMode(during, found)) << "raw while the door runs";
    }

    if (c.ending == Ending::kQuit) line.Type("q");
    if (c.ending == Ending::kTransfer) line.Type("d");
    if (c.ending == Ending::kSignal) {
      door->Signal(std::string(c.port) == "stdio" ? SIGTERM : SIGHUP);
    }
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameMode(after, found)) << "lflag " << std::hex << after.c_lflag << " found "
                                        << found.c_lflag;
    close(slave);
  }
}

}  // namespace
}  // namespace tarvolin::testing

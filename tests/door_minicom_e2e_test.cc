// Transfers through the whole door with minicom as the caller's terminal program, at a console
// in tmux. The caller's line is two pseudo-terminals linked by socat, as a null-modem cable
// between two serial ports: minicom on one end, the door on the other (TARVOLIN_COM1), and
// socat keeps a copy of each direction. minicom runs lrzsz itself: rz on the sender's first
// header for a download, sz for an upload once the caller has picked the file in its upload
// directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/setup_session.h"
#include "tests/tmux_console.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

// Far beyond what a transfer takes, and beyond the 30 s rz would wait for a lost "OO", so that
// a door that waits still ends and the bytes show why.
constexpr int kDeadlineMs = 60000;

std::string RandomBytes(size_t size, unsigned seed) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  std::mt19937 random(seed);
  while (bytes.size() < size) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

bool Installed() {
  return !ProgramOnPath("minicom").empty() && !ProgramOnPath("tmux").empty() &&
         !ProgramOnPath("socat").empty() && !LrzszProgram("sz").empty();
}

// The caller: the linked line, minicom on its end with a set-up of its own (HOME is the test's),
// and the door's end of the line ready for TARVOLIN_COM1.
class MinicomCaller {
 public:
  MinicomCaller() {
    // minicom locks a port by the last part of its name (LCK..NAME in the system's lock
    // directory), so each caller's end has a name of its own: callers of other tests may be
    // on line at the same time, or still going.
    std::string d = directory.Path();
    std::string name = d.substr(d.rfind('-') + 1);
    callersLine_ = d + "/mline-" + name;
    doorsLine_ = d + "/dline-" + name;
    socat_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ProgramOnPath("socat"), "-r", d + "/from-caller", "-R",
                                 d + "/to-caller", "PTY,link=" + callersLine_ + ",raw,echo=0",
                                 "PTY,link=" + doorsLine_ + ",raw,echo=0"},
        ChildOptions{});
    for (long long deadline = NowMs() + kDeadlineMs;
         NowMs() < deadline && (access(callersLine_.c_str(), F_OK) != 0 ||
                                   access(doorsLine_.c_str(), F_OK) != 0);) {
      usleep(5000);
    }
    directory.Write("home/.minirc.dfl",
                    "pu port             " + callersLine_ + "\n"
                    "pu baudrate         2400\n"
                    "pu bits             8\n"
                    "pu parity           N\n"
                    "pu stopbits         1\n"
                    "pu rtscts           No\n"
                    "pu xonxoff          No\n"
                    "pu minit\n"
                    "pu mreset\n"
                    "pu mhangup\n"
                    "pu updir            " + d + "/up\n"
                    "pu downdir          " + d + "/down\n");
    directory.Write("down/.keep", "");
    console = std::make_unique<TmuxConsole>(
        std::vector<std::string>{"minicom", "-c", "off"},
        std::map<std::string, std::string>{{"HOME", d + "/home"}, {"TERM", "xterm"}});
  }

  // The door's end of the line.
  const std::string& DoorsLine() const { return doorsLine_; }
  // What the door's end sent toward minicom so far, and what minicom sent toward the door.
  std::string ToCaller() const { return directory.Read("to-caller"); }
  std::string FromCaller() const { return directory.Read("from-caller"); }

  // Starts the door on the line and waits until minicom shows its menu and the door waits for
  // a key.
  bool StartDoor(DoorNode& node, std::unique_ptr<ChildProcess>* door) {
    if (!console->WaitForScreen("CTRL-A Z for help", kDeadlineMs)) return false;
    ChildOptions options = TransferOptions(node);
    options.environment["TARVOLIN_COM1"] = DoorsLine();
    *door = node.StartDoor(options);
    return console->WaitForScreen("Q) Quit back to BBS", kDeadlineMs) &&
           WaitUntilInKeyWait((*door)->Pid(), kDeadlineMs);
  }

  TemporaryDirectory directory;
  std::unique_ptr<TmuxConsole> console;

 private:
  std::string callersLine_;
  std::string doorsLine_;
  std::unique_ptr<ChildProcess> socat_;
};

TEST(DoorMinicom, DownloadArrivesIntactInMinicomsDownloadDirectory) {
  if (!Installed()) GTEST_SKIP() << "minicom, tmux, socat or lrzsz is not installed";
  DoorNode node;
  const std::string result = RandomBytes(60000, 3);
  node.directory.Write("GAME/PLAYER3.RST", result);
  MinicomCaller caller;
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(caller.StartDoor(node, &door)) << caller.console->Screen();
  caller.console->Keys({"d"});
  EXPECT_TRUE(caller.console->WaitForScreen("Transfer complete", kDeadlineMs))
      << caller.console->Screen();
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_TRUE(caller.directory.Read("down/PLAYER3.RST") == result) << "the file arrived changed";
  EXPECT_EQ(Occurrences(caller.FromCaller(), kZfinHeader), 1)
      << "minicom's rz sent its ZFIN again: the sender's \"OO\" was lost";
  EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), "sent", "PLAYER3.RST",
                                 result.size()))
      << node.directory.Read("messages");
}

TEST(DoorMinicom, UploadPickedInMinicomBecomesTheTurnFileIntact) {
  if (!Installed()) GTEST_SKIP() << "minicom, tmux, socat or lrzsz is not installed";
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
  MinicomCaller caller;
  const std::string moves = RandomBytes(60000, 4);
  caller.directory.Write("up/moves.trn", moves);
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(caller.StartDoor(node, &door)) << caller.console->Screen();
  caller.console->Keys({"u"});
  // rz's first header, which minicom shows as text: it starts no sender by itself.
  ASSERT_TRUE(caller.console->WaitForScreen("B0100", kDeadlineMs)) << caller.console->Screen();
  caller.console->Keys({"C-a", "s"});
  ASSERT_TRUE(caller.console->WaitForScreen("zmodem", kDeadlineMs)) << caller.console->Screen();
  caller.console->Keys({"Enter"});
  ASSERT_TRUE(caller.console->WaitForScreen("moves.trn", kDeadlineMs))
      << caller.console->Screen();
  caller.console->Keys({"Down", "Space", "Enter"});  // past "[..]" to the file, tag it, go
  EXPECT_TRUE(caller.console->WaitForScreen("Transfer complete", kDeadlineMs))
      << caller.console->Screen();
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);

  EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") == moves) << "the turn file arrived changed";
  EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"), std::vector<std::string>{"PLAYER3.TRN"});
  EXPECT_EQ(Occurrences(caller.ToCaller(), kZfinHeader), 1)
      << "rz sent its ZFIN again: it waited for the \"OO\"";
  EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), "received", "PLAYER3.TRN",
                                 moves.size()))
      << node.directory.Read("messages");
}

}  // namespace
}  // namespace tarvolin::testing

// How the caller's program ends a transfer, and what the adapter makes of it, with real lrzsz
// at the caller's end of the door's line: a cancel, a skip, a line that stops taking bytes,
// and file names that try to write lines of their own into the SysOp's console and log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "common/dsz_exit_codes.h"
#include "tests/door_node.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what any of these takes; sz alone waits 60 s
// What zmodem.js, the ZModem of web terminals, sends when its user cancels a transfer.
const std::string kWebTerminalAbort(5, '\x18');

// The built adapter sending C:\GAME\PLAYER3.RST (or receiving it as PLAYER3.TRN) on COM1, the
// node's caller line, as the door starts it for D or U, with `environment` over the door's.
std::unique_ptr<ChildProcess> StartAdapter(const DoorNode& node, bool upload,
                                           const std::map<std::string, std::string>& environment = {}) {
  ChildOptions options = TransferOptions(node);
  options.directory = node.directory.Path();
  for (const auto& [name, value] : environment) options.environment[name] = value;
  std::vector<std::string> words = {BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha",
                                     "on"};
  if (upload) {
    words.insert(words.end(), {"rz", "C:\\GAME\\PLAYER3.TRN"});
  } else {
    words.insert(words.end(), {"est", "0", "9600", "sz", "C:\\GAME\\PLAYER3.RST"});
  }
  return std::make_unique<ChildProcess>(words, options);
}

// Reads and drops what comes on `fd` (non-blocking) until `child` has ended or `timeoutMs`
// has passed, as a terminal goes on reading the line; the child's exit code, or -1.
int DrainUntilEnded(int fd, ChildProcess& child, int timeoutMs) {
  for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline;) {
    char buffer[65536];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    if (!child.Running()) return child.Wait(0);
    usleep(2000);
  }
  return -1;
}

// The size of the one file in `directory` that rz is receiving into; 0 while there is none.
uintmax_t ReceivedSoFar(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file()) return entry.file_size();
  }
  return 0;
}

// The caller's web terminal cancels a download part-way: the adapter ends sz at once, reports
// the cancel and never a file sent, and passes on nothing of lrzsz's own ending.
TEST(DszCallerEnds, ACancelFromTheCallersProgramEndsTheDownloadAtOnce) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.RST", std::string(64 << 20, 'r'));
  TemporaryDirectory caller;
  std::unique_ptr<ChildProcess> dsz = StartAdapter(node, false);
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  // rz stands for the ZModem of the caller's terminal up to the cancel; then that terminal
  // sends its abort and reads on.
  std::unique_ptr<ChildProcess> rz =
      StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
  for (long long deadline = NowMs() + kDeadlineMs;
       ReceivedSoFar(caller.Path()) == 0 && NowMs() < deadline;) {
    usleep(2000);
  }
  ASSERT_GT(ReceivedSoFar(caller.Path()), 0u) << "the download had begun";
  rz->Signal(SIGKILL);
  rz->Wait(kDeadlineMs);
  int master = node.caller.MasterFd();
  ASSERT_EQ(write(master, kWebTerminalAbort.data(), kWebTerminalAbort.size()),
            static_cast<ssize_t>(kWebTerminalAbort.size()));
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  EXPECT_EQ(DrainUntilEnded(master, *dsz, kDeadlineMs), kDszCancelled);

  std::string messages = node.directory.Read("messages");
  EXPECT_NE(messages.find("dsz: the caller cancelled the transfer"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("dsz: sent"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("caught signal"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("ZCAN"), std::string::npos) << messages;
}

// The caller's rz already has the file and skips it (ZSKIP): sz ends with 0, the adapter
// reports the file skipped.
TEST(DszCallerEnds, AFileTheCallersProgramSkipsIsSkippedNotFailed) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.RST", "new results");
  TemporaryDirectory caller;
  caller.Write("PLAYER3.RST", "old results");
  std::unique_ptr<ChildProcess> dsz = StartAdapter(node, false);
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> rz =
      StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
  rz->Wait(kDeadlineMs);
  EXPECT_EQ(dsz->Wait(kDeadlineMs), kDszSkipped);
  EXPECT_EQ(caller.Read("PLAYER3.RST"), "old results");
  std::string messages = node.directory.Read("messages");
  EXPECT_NE(messages.find("dsz: the caller's program skipped PLAYER3.RST: nothing was sent\n"),
            std::string::npos)
      << messages;
}

// One file whose name has a directory in it is refused for that, not as a second file.
TEST(DszCallerEnds, OneFileWithAPathInItsNameIsRefusedForThePath) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
  TemporaryDirectory caller;
  caller.Write("sub/PLAYER3.TRN", "moves");
  std::unique_ptr<ChildProcess> dsz = StartAdapter(node, true);
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  StartPeer(node.caller, {"sz", "--binary", "--full-path", "sub/PLAYER3.TRN"}, caller.Path(),
            "/dev/null")
      ->Wait(kDeadlineMs);
  EXPECT_EQ(dsz->Wait(kDeadlineMs), kDszRefused);
  EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "the caller's old turn");
  std::string messages = node.directory.Read("messages");
  EXPECT_NE(messages.find("dsz: the caller's file name had a path in it; the file was not kept\n"),
            std::string::npos)
      << messages;
}

// The caller's line takes nothing more mid-download (its program has stopped reading): an
// idle limit ends sz on its time, and says what it measured; SIGTERM ends the adapter well
// within the door's grace, so that the door logs the ending it was and not its own SIGKILL.
TEST(DszCallerEnds, AStalledLineEndsAsItWasAsked) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  for (bool signalled : {false, true}) {
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", std::string(64 << 20, 'r'));
    TemporaryDirectory caller;
    std::unique_ptr<ChildProcess> dsz =
        StartAdapter(node, false, {{"TARVOLIN_DSZ_IDLE_SECONDS", signalled ? "60" : "1"}});
    ASSERT_TRUE(WaitForSessionStart(node.caller));
    std::unique_ptr<ChildProcess> rz =
        StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
    for (long long deadline = NowMs() + kDeadlineMs;
         ReceivedSoFar(caller.Path()) == 0 && NowMs() < deadline;) {
      usleep(2000);
    }
    ASSERT_GT(ReceivedSoFar(caller.Path()), 0u) << "the download had begun";
    rz->Signal(SIGSTOP);  // reads nothing more, and the line fills
    if (signalled) {
      usleep(300000);
      dsz->Signal(SIGTERM);
    }
    EXPECT_EQ(dsz->Wait(kDeadlineMs), signalled ? kDszAskedToEnd : kDszIdle) << signalled;
    std::string messages = node.directory.Read("messages");
    EXPECT_NE(messages.find(signalled ? "dsz: asked to end: the transfer was stopped\n"
                                      : "dsz: sz sent nothing toward the caller for 1 second: "
                                        "the transfer was ended\n"),
              std::string::npos)
        << messages;
    EXPECT_EQ(messages.find("caught signal"), std::string::npos) << messages;
    rz->Signal(SIGKILL);
    rz->Signal(SIGCONT);
    rz->Wait(kDeadlineMs);
  }
}

// The lines of `text` that do not begin with one of `marks`.
std::vector<std::string> LinesNotBeginningWith(const std::string& text,
                                               const std::vector<std::string>& marks) {
  std::vector<std::string> unmarked;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    bool marked = false;
    for (const std::string& mark : marks) marked = marked || line.rfind(mark, 0) == 0;
    if (!marked) unmarked.push_back(line);
  }
  return unmarked;
}

// File names the caller's sz sends with line ends and ESC in them, and one of more than a
// line's length: every line on the adapter's standard error is its own or marked as rz's,
// every line of the visit log is a log line, and the name shows only quoted and escaped.
TEST(DszCallerEnds, NoNameTheCallerSendsBeginsALineOfTheConsoleOrTheLog) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  const std::string forged = "dsz: received PLAYER3.TRN, 5 bytes in 0.1 s (50 B/s)";
  std::string deep;  // --full-path: the name rz gets is the whole path, far over 1 KB
  for (int level = 0; level < 15; ++level) deep += std::string(200, 'd') + "/";
  struct Case {
    const char* name;
    std::string file;  // the caller's file, within its directory
    bool fullPath;
  } cases[] = {
      {"LineFeed", "x\n" + forged, false},
      {"CarriageReturn", "x\r" + forged, false},
      {"CarriageReturnLineFeed", "x\r\n" + forged, false},
      {"Escape", "x\x1b[2J\x1b[H" + forged, false},
      {"LongerThanALine", deep + "x\n" + forged, true},
  };
  for (const Case& c : cases) {
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
    TemporaryDirectory caller;
    caller.Write(c.file, "moves");
    ChildOptions options = TransferOptions(node);
    const std::string log = node.directory.Path() + "/TARVOLIN.LOG";
    options.environment["TARVOLIN_LOG"] = log;
    std::unique_ptr<ChildProcess> door;
    ASSERT_TRUE(PressAtTheMenu(node, options, "u", &door)) << c.name;
    ASSERT_TRUE(WaitForSessionStart(node.caller)) << c.name;
    std::vector<std::string> sz = {"sz", "--binary"};
    if (c.fullPath) sz.push_back("--full-path");
    sz.push_back(c.file);
    std::unique_ptr<ChildProcess> peer = StartPeer(node.caller, sz, caller.Path(), "/dev/null");
    peer->Wait(kDeadlineMs);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.name;

    std::string messages = node.directory.Read("messages");
    EXPECT_EQ(LinesNotBeginningWith(messages, {"dsz: ", "rz: "}), std::vector<std::string>{})
        << c.name << ": " << messages;
    EXPECT_EQ(messages.find("\n" + forged), std::string::npos) << c.name << ": " << messages;
    std::string logged = node.directory.Read("TARVOLIN.LOG");
    EXPECT_FALSE(logged.empty()) << c.name;
    EXPECT_EQ(LinesNotBeginningWith(logged, {"20"}), std::vector<std::string>{})
        << c.name << ": " << logged;
  }
}

}  // namespace
}  // namespace tarvolin::testing

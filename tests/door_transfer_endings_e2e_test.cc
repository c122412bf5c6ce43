// A BBS ending the door while DSZ holds the line: SIGHUP or SIGTERM reach the door, which
// passes them on and ends once the transfer has, or SIGKILL ends the door at once and the
// adapter sees the pipe the door held for it close. Either way the transfer ends with nothing
// left running, the line free for the next caller, no partial turn file and the player's old
// turn file as it was (after a killed door, once the player's next upload has put it back);
// with real lrzsz at both ends of a pseudo-terminal.
#include <signal.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"
#include "tests/telnet_peer.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes
// Large enough to be still under way when the signal comes.
constexpr size_t kLargeFileBytes = 32 << 20;

enum class Phase {
  kStalled,  // the caller's program never starts: the door's sz or rz waits for it
  kMoving,   // the file is under way
};

struct EndingCase {
  int signal;
  Phase phase;
  const char* key;  // "d" download, "u" upload
  bool throughShell = false;  // DSZ started by a COMSPEC shell
};

std::string Describe(const EndingCase& c) {
  return std::string(strsignal(c.signal)) + (c.phase == Phase::kStalled ? ", stalled " : ", moving ") +
         (*c.key == 'd' ? "download" : "upload") + (c.throughShell ? " through COMSPEC" : "");
}

TEST(DoorTransferEndings, AnEndingSignalOrAKilledDoorLeavesNothingRunningAndNothingPartial) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  const EndingCase cases[] = {
      {SIGHUP, Phase::kStalled, "d"},  {SIGHUP, Phase::kStalled, "u"},
      {SIGHUP, Phase::kMoving, "d"},   {SIGHUP, Phase::kMoving, "u"},
      {SIGTERM, Phase::kStalled, "d"}, {SIGTERM, Phase::kStalled, "u"},
      {SIGTERM, Phase::kMoving, "d"},  {SIGTERM, Phase::kMoving, "u"},
      {SIGKILL, Phase::kStalled, "d"}, {SIGKILL, Phase::kStalled, "u"},
      {SIGKILL, Phase::kMoving, "d"},  {SIGKILL, Phase::kMoving, "u"},
      // Keyboard signals sent with kill, not typed: endings too.
      {SIGINT, Phase::kStalled, "d"},  {SIGQUIT, Phase::kStalled, "u"},
      // A shell between the door and DSZ.
      {SIGTERM, Phase::kStalled, "d", true},  {SIGKILL, Phase::kStalled, "u", true},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    const bool upload = *c.key == 'u';
    DoorNode node;
    TemporaryDirectory caller;
    const std::string large(kLargeFileBytes, 'x');
    node.directory.Write("GAME/PLAYER3.RST",
                         c.phase == Phase::kMoving && !upload ? large : "result");
    node.directory.Write("GAME/PLAYER3.TRN", "the old turn");
    if (upload) caller.Write("moves.trn", large);
    ChildOptions options = TransferOptions(node);
    if (c.throughShell) {
      options.unset.clear();
      options.environment["COMSPEC"] = WriteComspec(node);
    }
    std::unique_ptr<ChildProcess> door;
    ASSERT_TRUE(PressAtTheMenu(node, options, c.key, &door));
    ASSERT_TRUE(WaitForSessionStart(node.caller));
    ASSERT_TRUE(
        WaitUntil([&] { return RunsUnder(door->Pid(), upload ? "rz" : "sz"); }, kDeadlineMs));
    if (c.throughShell) {
      ASSERT_TRUE(RunsUnder(door->Pid(), "command"));
    }

    std::unique_ptr<ChildProcess> peer;
    if (c.phase == Phase::kMoving) {
      peer = upload ? StartPeer(node.caller, {"sz", "--binary", "moves.trn"}, caller.Path(),
                                "/dev/null")
                    : StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
      const std::string receiving = upload ? node.directory.Path() + "/GAME" : caller.Path();
      const uintmax_t before = BytesUnder(receiving);
      ASSERT_TRUE(WaitUntil([&] { return BytesUnder(receiving) > before; }, kDeadlineMs));
    }
    std::vector<int> left = DescendantsOf(door->Pid());
    door->Signal(c.signal);

    EXPECT_EQ(door->Wait(kDeadlineMs), c.signal == SIGKILL ? 128 + SIGKILL : 0);
    EXPECT_TRUE(WaitUntilAllGone(left, node.caller.SlavePath(), kDeadlineMs))
        << "still running or holding the line: " << ::testing::PrintToString(left);
    // The caller's program may wait out its own time-outs on the silent line: it goes here.
    peer.reset();
    const std::string game = node.directory.Path() + "/GAME";
    const std::vector<std::string> intact = {"PLAYER3.RST", "PLAYER3.TRN"};
    // A killed door leaves the old turn file set aside, for the next upload to put back.
    if (c.signal != SIGKILL || !upload) {
      EXPECT_EQ(NamesIn(game), intact) << "no partial turn file, nothing left beside it";
      EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "the old turn");
    }
    EXPECT_NE(node.directory.Read("messages").find("dsz: asked to end: the transfer was stopped\n"),
              std::string::npos)
        << node.directory.Read("messages");

    // The line is free: the next door on it claims it and shows its menu. After an upload it
    // is the player's next upload, ended at once.
    node.caller.ClearOutput();
    std::unique_ptr<ChildProcess> next;
    if (upload) {
      ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "u", &next));
      ASSERT_TRUE(WaitUntil([&] { return RunsUnder(next->Pid(), "rz"); }, kDeadlineMs));
    } else {
      next = node.StartDoor();
      EXPECT_TRUE(node.caller.WaitFor("Q) Quit back to BBS\r\n\r", kDeadlineMs))
          << node.caller.Output();
    }
    next->Signal(SIGTERM);
    EXPECT_EQ(next->Wait(kDeadlineMs), 0);
    EXPECT_EQ(NamesIn(game), intact) << "the old turn file is back, nothing left beside it";
    EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "the old turn");
  }
}

// The same on a Telnet connection: once the door has ended or was killed, nothing but the
// test holds the caller's socket.
TEST(DoorTransferEndings, OnTelnetTheSocketIsLetGoWithNothingLeftRunning) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  constexpr int kCallerFd = 7;
  for (int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", "result");
    LoopbackConnection connection;
    TelnetPeer caller(connection.TakeClientFd(), {true, false});
    ChildOptions options = TransferOptions(node);
    options.environment["TARVOLIN_COM1"] = "telnet:" + std::to_string(kCallerFd);
    options.inherited[kCallerFd] = connection.ServerFd();
    options.outputFile.clear();
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    ASSERT_TRUE(caller.WaitFor(MenuBytes(false), kDeadlineMs));
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
    caller.Type("d");
    ASSERT_TRUE(WaitUntil([&] { return RunsUnder(door->Pid(), "sz"); }, kDeadlineMs));
    std::vector<int> left = DescendantsOf(door->Pid());
    door->Signal(signal);
    EXPECT_EQ(door->Wait(kDeadlineMs), signal == SIGKILL ? 128 + SIGKILL : 0);
    EXPECT_TRUE(WaitUntilAllGone(left, DescriptorLink(connection.ServerFd()), kDeadlineMs));
    EXPECT_NE(node.directory.Read("messages").find("dsz: asked to end: the transfer was stopped\n"),
              std::string::npos)
        << node.directory.Read("messages");
  }
}

// A Ctrl+C typed at the console while DSZ runs goes to the programs on that terminal, the
// door's sz among them: it ends the transfer, not the door, and nothing takes it as a request
// to end.
TEST(DoorTransferEndings, ACtrlCTypedAtTheConsoleIsNoEndingSignal) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.RST", "result");
  PseudoTerminal console(25, 80, PseudoTerminal::Mode::kNormal);
  ChildOptions options = TransferOptions(node);
  options.outputFile.clear();
  options.terminal = console.SlavePath();
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, options, "d", &door));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  ASSERT_TRUE(WaitUntil([&] { return RunsUnder(door->Pid(), "sz"); }, kDeadlineMs));
  std::vector<int> left = DescendantsOf(door->Pid());
  console.Type("\x03");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_TRUE(WaitUntilAllGone(left, node.caller.SlavePath(), kDeadlineMs));
  const std::string messages = node.directory.Read("messages");
  EXPECT_EQ(messages.find("asked to end"), std::string::npos) << messages;
  EXPECT_NE(messages.find("dsz: sz ended with exit code "), std::string::npos) << messages;
}

}  // namespace
}  // namespace tarvolin::testing

// The door as today's BBS software runs it: the caller's connection on its standard input and
// output (here a pseudo-terminal, made the door's controlling terminal as a door runner
// does), TARVOLIN_COM1=stdio. The caller gets the same bytes as on a serial line and nothing
// of the local console, which goes to standard error.
#include <gtest/gtest.h>

#include "tests/door_node.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

// Checks what reaches the caller separately from what reaches the local screen, with the caller's
// pseudo-terminal as the door's standard input and output. OnStandardIo prepares the start for
// every test but the download, which changes the transfer options in the same way. Tests that type
// or hang up themselves first wait for the menu and then for the key wait, so that their input
// meets a door that is ready for it.
constexpr int kDeadlineMs = 10000;  // far beyond what any of these takes

// Options sends standard output to a file, so that setting is cleared before the terminal takes
// its place. The error file receives the local screen, which the tests read back through
// LocalOutput.
ChildOptions OnStandardIo(const DoorNode& node) {
  ChildOptions options = node.Options();
  options.environment["TARVOLIN_COM1"] = "stdio";
  options.outputFile.clear();
  options.terminal = node.caller.SlavePath();
  options.errorFile = node.directory.Path() + "/local-screen";
  return options;
}

TEST(DoorOnStandardIo, SendsTheMenuAndTakesTheKeyWithTheLocalScreenOnStandardError) {
  for (const char* ansiFlag : {"1", "0"}) {
    DoorNode node;
    node.WriteDropFile({{14, ansiFlag}});
    std::unique_ptr<ChildProcess> door = node.StartDoor(OnStandardIo(node));
    bool ansi = std::string(ansiFlag) == "1";
    ASSERT_TRUE(node.caller.WaitFor(MenuBytes(ansi), kDeadlineMs)) << node.caller.Output();
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
    // The x, the 7 and the carriage return are no menu keys and must pass without an answer; the
    // small q then quits.
    node.caller.Type("x7\rq");
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    // Collects whatever the door sent up to its exit; without it, stray bytes after the menu could
    // escape the exact comparison.
    node.caller.ReadQuiet(50, 500);
    EXPECT_EQ(node.caller.Output(), MenuBytes(ansi)) << "exactly the menu, nothing local";
    EXPECT_EQ(node.LocalOutput(), LocalScreenBytes());
  }
}

TEST(DoorOnStandardIo, ABurstFarBeyondTheReceiveQueueIsReadThroughToTheKey) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = node.StartDoor(OnStandardIo(node));
  ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs)) << node.caller.Output();
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  node.caller.Type(std::string(4000, 'x') + "q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(node.caller.Output(), MenuBytes(false)) << "quit, no report";
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes());
}

TEST(DoorOnStandardIo, ACallerNotListedGetsOnlyTheReport) {
  DoorNode node;
  node.WriteDropFile({{1, "41"}});
  std::unique_ptr<ChildProcess> door = node.StartDoor(OnStandardIo(node));
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(node.caller.Output(), kNotFoundRows);
  EXPECT_EQ(node.LocalOutput(), "");
}

TEST(DoorOnStandardIo, TheFailureReportNeverReachesTheCaller) {
  DoorNode node;
  // One line short of the usual 32, so the door reads past the end of the drop file.
  node.WriteDropFile({}, "\r\n", 31);
  std::unique_ptr<ChildProcess> door = node.StartDoor(OnStandardIo(node));
  EXPECT_EQ(door->Wait(kDeadlineMs), 0) << "no key pause";
  node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(node.caller.Output(), "");
  EXPECT_NE(node.LocalOutput().find("\r\nInput past end of file in line No line number in module "
                                    "TARVOLIN at address "),
            std::string::npos)
      << node.LocalOutput();
}

TEST(DoorOnStandardIo, DownloadsTheResultFileIntactWithRealLrzsz) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  std::string bytes;
  // The low eight bits of each result are kept: i = 1 gives 7919 >> 3 = 989, stored as DDh. As
  // 7919 is odd, every 2048 bytes hold all 256 values, control codes and FFh included. The largest
  // product, 199999 * 7919, still fits a 32-bit int.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 7919) >> 3);
  node.directory.Write("GAME/PLAYER3.RST", bytes);
  TemporaryDirectory caller;
  ChildOptions options = TransferOptions(node);
  options.environment["TARVOLIN_COM1"] = "stdio";
  options.outputFile.clear();
  options.terminal = node.caller.SlavePath();
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, options, "d", &door)) << node.caller.Output();
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> rz = StartPeer(node.caller, {"rz", "--binary"}, caller.Path(),
                                               "/dev/null");
  EXPECT_EQ(rz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0) << node.directory.Read("messages");
  EXPECT_EQ(NamesIn(caller.Path()), std::vector<std::string>{"PLAYER3.RST"});
  // A plain comparison, as EXPECT_EQ would print both 200000-byte strings on a failure.
  EXPECT_TRUE(caller.Read("PLAYER3.RST") == bytes) << "the file arrived changed";
}

TEST(DoorOnStandardIo, AHangUpAtTheMenuEndsTheDoorWithinASecond) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = node.StartDoor(OnStandardIo(node));
  ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs));
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  node.caller.HangUp();
  // One second, not kDeadlineMs: the hang-up itself must wake the door, whose key wait would
  // otherwise last more than ten seconds.
  EXPECT_EQ(door->Wait(1000), 0);
}

}  // namespace
}  // namespace tarvolin::testing

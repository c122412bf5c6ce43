// The door run for real with a pseudo-terminal as the caller line: the local screen, the exact
// menu bytes, the key loop, and the failures of the drop file and the LineSpec, which end the
// door through the failure report before the caller sees anything.
#include <gtest/gtest.h>

#include "tests/door_node.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 5000;  // far beyond what any of these takes

std::string ReportFor(const std::string& message) {
  return "\r\n" + message + " in line No line number in module TARVOLIN at address ";
}

// Starts the door, waits for the whole menu and for the key wait.
std::unique_ptr<ChildProcess> DoorAtTheMenu(DoorNode& node, bool ansi = false) {
  std::unique_ptr<ChildProcess> door = node.StartDoor();
  EXPECT_TRUE(node.caller.WaitFor(MenuBytes(ansi), kDeadlineMs)) << node.caller.Output();
  EXPECT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  return door;
}

TEST(DoorMenu, SendsTheMenuWithTheAnsiClearOnlyForExactly1) {
  struct Case {
    const char* ansiFlag;
    bool ansi;
  } cases[] = {{"1", true}, {"0", false}, {"", false}, {"1 ", false}, {" 1", false}};
  for (const Case& c : cases) {
    DoorNode node;
    node.WriteDropFile({{14, c.ansiFlag}});
    std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node, c.ansi);
    node.caller.Type("q");
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << "'" << c.ansiFlag << "'";
    node.caller.ReadQuiet(50, 500);
    EXPECT_EQ(node.caller.Output(), MenuBytes(c.ansi)) << "'" << c.ansiFlag << "'";
    EXPECT_EQ(node.LocalOutput(), LocalScreenBytes()) << "'" << c.ansiFlag << "'";
  }
}

// The console holds its output back until a wait: the SysOp sees the local menu while the
// door waits for the caller's key, not only once the call has ended.
TEST(DoorMenu, TheLocalScreenIsShownWhileTheDoorWaitsForTheKey) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node, false);
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes());
  node.caller.Type("q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
}

TEST(DoorMenu, LongNamesWrapLocallyButReachTheCallerUnbroken) {
  DoorNode node;
  std::string sysop(50, 'S');
  std::string bbs(40, 'B');
  node.WriteDropFile({{22, bbs}, {23, sysop}});
  std::unique_ptr<ChildProcess> door = node.StartDoor();
  ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false, sysop, bbs), kDeadlineMs));
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));  // keys before it are lost
  node.caller.Type("Q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes(sysop, bbs));
}

TEST(DoorMenu, KeysAreTakenOneAtATimeAndOtherBytesIgnored) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node);
  node.caller.Type("x7\r\x1B[A");
  EXPECT_TRUE(node.WaitUntilKeysTaken(door->Pid(), kDeadlineMs));
  EXPECT_TRUE(door->Running()) << "x, 7, Enter and an arrow key are ignored";
  node.caller.Type("q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(node.caller.Output(), MenuBytes(false)) << "nothing answers a key; q sends nothing";
}

TEST(DoorMenu, ABurstFarBeyondTheReceiveQueueIsReadThroughToTheKey) {
  // A paste, a terminal's answerback or line noise: more at once than the door's queue holds.
  DoorNode node;
  std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node);
  std::string burst;
  for (int i = 0; i < 4000; ++i) burst += "xyz\r\n0123456789"[i % 15];
  node.caller.Type(burst + "q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(node.caller.Output(), MenuBytes(false)) << "quit, no report";
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes());
}

TEST(DoorMenu, TheFirstOfDUOrQDecides) {
  // Until the transfers arrive, D and U close the line and end the door like Q.
  for (const char* keys : {"xQd", "d", "U", "7uq"}) {
    DoorNode node;
    std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node);
    node.caller.Type(keys);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << keys;
    node.caller.ReadQuiet(50, 500);
    EXPECT_EQ(node.caller.Output(), MenuBytes(false)) << keys;
  }
}

// Lines 1 to `count` of the usual drop file, each ended by `lineEnd`.
std::string DropBytes(int count, const std::string& lineEnd) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += DoorNode::DropLine(n) + lineEnd;
  return bytes;
}

TEST(DoorMenu, DropFilesThatEndEarlyStopTheDoorWithTheReport) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"ThirtyOneLines", DropBytes(31, "\r\n")},
      {"ThirtyOneLineFeedLines", DropBytes(31, "\n")},
      {"EndOfFileMarkBeforeLine32", DropBytes(31, "\r\n") + "\x1A" + DropBytes(32, "\r\n")},
  };
  for (const Case& c : cases) {
    DoorNode node;
    node.WriteDropBytes(c.bytes);
    std::unique_ptr<ChildProcess> door = node.StartDoor();
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.name;
    std::string told = "The drop file " + node.directory.Path() +
                       "/CHAIN.TXT ends before line 32 (a CHAIN.TXT has 32 lines).\r\n";
    EXPECT_EQ(node.LocalOutput().find(told + ReportFor("Input past end of file")), 0u)
        << c.name << ": " << node.LocalOutput();
    node.caller.ReadQuiet(50, 200);
    EXPECT_EQ(node.caller.Output(), "") << c.name;
  }
}

TEST(DoorMenu, DropFileWithCrOnlyLineEndsIsRead) {
  DoorNode node;
  node.WriteDropFile({}, "\r");
  std::unique_ptr<ChildProcess> door = DoorAtTheMenu(node);
  node.caller.Type("q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes());
}

TEST(DoorMenu, PortsAndSpeedsTheLineCannotOpenStopTheDoorWithTheReport) {
  struct Case {
    const char* name;
    std::map<int, std::string> lines;
    const char* com2;  // nullptr: TARVOLIN_COM2 unset
    const char* message;
  } cases[] = {
      {"ThirdPort", {{21, "3"}}, nullptr, "Bad file name"},
      {"BlankAfterThePort", {{21, "1 "}}, nullptr, "Bad file name"},
      {"NoSecondPort", {{21, "2"}}, "", "Device unavailable"},
  };
  for (const Case& c : cases) {
    DoorNode node;
    node.WriteDropFile(c.lines);
    ChildOptions options = node.Options();
    if (c.com2) options.environment["TARVOLIN_COM2"] = c.com2;
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.name;
    std::string local = node.LocalOutput();
    EXPECT_EQ(local.substr(0, LocalScreenBytes().size()), LocalScreenBytes()) << c.name;
    EXPECT_NE(local.find(ReportFor(c.message)), std::string::npos) << c.name << ": " << local;
    node.caller.ReadQuiet(50, 200);
    EXPECT_EQ(node.caller.Output(), "") << c.name;
  }
}

}  // namespace
}  // namespace tarvolin::testing

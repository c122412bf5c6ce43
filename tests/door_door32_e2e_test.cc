// The door as BBS packages that write DOOR32.SYS run it: TARVOLIN.CFG names door32.sys, and
// the door takes the caller's connection from the file's lines 1 and 2, or from a live
// standard input. TARVOLIN_COM1 is unset, so that only the file can put the caller where the
// door finds them.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/setup_session.h"
#include "tests/telnet_peer.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 10000;  // far beyond what any of these takes

// Makes the node's TARVOLIN.CFG name door32.sys and writes that file: user 40 of "Some BBS",
// comm type 0, baud 38400, ASCII, with `changes` (line number -> value), lines ended by
// `lineEnd`, `count` of them.
void WriteDoor32(const DoorNode& node, const std::map<int, std::string>& changes = {},
                 const std::string& lineEnd = "\n", int count = 11) {
  // The path is absolute, so the file is found whatever the door's working directory. TARVOLIN.CFG
  // keeps its CR LF line ends in every case; `lineEnd` varies door32.sys alone.
  node.directory.Write("TARVOLIN.CFG",
                       node.directory.Path() + "/door32.sys\r\nC:\\GAME\r\n40\r\n3\r\n");
  std::map<int, std::string> lines = {{1, "0"},  {2, "0"},   {3, "38400"}, {4, "Some BBS"},
                                      {5, "40"}, {6, "Ann"}, {7, "Ann"},   {8, "10"},
                                      {9, "45"}, {10, "0"},  {11, "1"}};
  for (const auto& [number, value] : changes) lines[number] = value;
  std::string bytes;
  for (int number = 1; number <= count; ++number) bytes += lines[number] + lineEnd;
  node.directory.Write("door32.sys", bytes);
}

// The door with the caller's pseudo-terminal as its standard input and output (its
// controlling terminal), the local console on standard error.
ChildOptions OnTheCallersTerminal(const DoorNode& node, ChildOptions options) {
  // ChildProcess sets `environment` first and applies `unset` after it, so the unset also removes
  // a value the test itself was started with.
  options.environment.erase("TARVOLIN_COM1");
  options.unset.push_back("TARVOLIN_COM1");
  // With `terminal` set, ChildProcess puts both standard input and output on it and does not look
  // at `outputFile`; the local screen therefore needs standard error to have a file of its own.
  options.outputFile.clear();
  options.terminal = node.caller.SlavePath();
  options.errorFile = node.directory.Path() + "/local-screen";
  return options;
}

TEST(Door32SysCaller, TakesTheCallerOnStandardIoForCommTypeZeroOrALiveInputOverTwo) {
  struct Case {
    const char* name;
    std::map<int, std::string> changes;
    const char* lineEnd;
    std::map<std::string, std::string> environment;
    bool ansi;
    const char* sysop;
    const char* bbs;
  } cases[] = {
      {"LocalLfEnded", {}, "\n", {}, false, "The SysOp", "Some BBS"},
      {"TelnetWithoutHandleCrLfEnded", {{1, "2"}, {2, "-1"}, {10, "1"}}, "\r\n",
       {{"TARVOLIN_SYSOP_NAME", "Sam"}, {"TARVOLIN_BBS_NAME", "The BBS"}}, true, "Sam",
       "The BBS"},
      {"TrailingBlanks", {{1, "2 "}, {2, "0 "}, {5, "40 "}, {10, "1\t"}}, "\r\n", {}, true,
       "The SysOp", "Some BBS"},
  };
  for (const Case& c : cases) {
    DoorNode node;
    WriteDoor32(node, c.changes, c.lineEnd);
    ChildOptions options = OnTheCallersTerminal(node, node.Options());
    for (const auto& [name, value] : c.environment) options.environment[name] = value;
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    std::string menu = MenuBytes(c.ansi, c.sysop, c.bbs);
    ASSERT_TRUE(node.caller.WaitFor(menu, kDeadlineMs)) << c.name << ": " << node.caller.Output();
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs)) << c.name;
    // The "x" comes before the quitting "q" to show that a key which is no menu choice gets no
    // answer: the output compared below is still the bare menu.
    node.caller.Type("xq");
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.name;
    // Reads on after the door has ended, so that stray bytes behind the menu would still be caught
    // by the comparison.
    node.caller.ReadQuiet(50, 500);
    EXPECT_EQ(node.caller.Output(), menu) << c.name << ": exactly the menu, nothing local";
    EXPECT_EQ(node.LocalOutput(), LocalScreenBytes(c.sysop, c.bbs)) << c.name;
  }
}

// Comm type 2 asks for Telnet, but -1 names no socket, so the door has to use the one on its
// standard input. The exact match with the menu also shows that no Telnet negotiation is sent
// ahead of it there.
TEST(Door32SysCaller, ASocketOnStandardInputWinsOverTelnetWithHandleMinusOne) {
  DoorNode node;
  WriteDoor32(node, {{1, "2"}, {2, "-1"}});
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ChildOptions options = node.Options();
  options.environment.erase("TARVOLIN_COM1");
  options.unset.push_back("TARVOLIN_COM1");
  options.outputFile.clear();
  options.lineFd = pair[1];
  options.errorFile = node.directory.Path() + "/local-screen";
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  // The child has had its own copy since the fork. With the test's copy gone, the door's exit
  // closes this end for good and pair[0] can see the end of the stream.
  close(pair[1]);
  std::string menu = MenuBytes(false, "The SysOp", "Some BBS");
  EXPECT_EQ(ReadUntil(pair[0], menu, kDeadlineMs), menu);
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  ASSERT_EQ(write(pair[0], "q", 1), 1);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_EQ(ReadUntil(pair[0], "", 200), "") << "nothing after the menu, the socket closed";
  close(pair[0]);
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes("The SysOp", "Some BBS"));
}

// Comm type 2 with the caller's Telnet socket passed on descriptor 7, the door started with
// standard input on /dev/null as a BBS service has it: the door speaks Telnet on that socket.
TEST(Door32SysCaller, TelnetOnThePassedSocketTheFileNames) {
  constexpr int kPassedFd = 7;
  DoorNode node;
  WriteDoor32(node, {{1, "2"}, {2, std::to_string(kPassedFd)}, {10, "1"}});
  LoopbackConnection connection;
  TelnetPeer caller(connection.TakeClientFd(), {true, false});
  ChildOptions options = node.Options();
  options.environment.erase("TARVOLIN_COM1");
  options.unset.push_back("TARVOLIN_COM1");
  // With no terminal, line descriptor or output file, ChildProcess opens /dev/null for standard
  // input and output, so descriptor 7 is the door's one way to the caller.
  options.outputFile.clear();
  options.inherited[kPassedFd] = connection.ServerFd();
  options.errorFile = node.directory.Path() + "/local-screen";
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  std::string menu = MenuBytes(true, "The SysOp", "Some BBS");
  ASSERT_TRUE(caller.WaitFor(menu, kDeadlineMs)) << caller.Data();
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  caller.Type("q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  // The door's exit closed only its own copies of the socket; the connection ends for the caller
  // once the test's copy is closed too.
  connection.CloseServerFd();
  caller.ReadQuiet(50, 2000);
  EXPECT_EQ(caller.Data(), menu) << "exactly the menu, nothing local";
  EXPECT_TRUE(caller.ServerBinary());
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes("The SysOp", "Some BBS"));
}

// Ten lines make the door read past the end, and comm type 7 is a value it does not take. Both end
// with exit code 0 and a report on the local screen, which is compared only up to the address.
TEST(Door32SysCaller, AMalformedFileGivesTheFailureReportAndTheCallerNothing) {
  struct Case {
    const char* name;
    std::map<int, std::string> changes;
    int count;
    const char* report;
  } cases[] = {
      {"TenLines", {}, 10, "\r\nInput past end of file in line No line number in module "
                           "TARVOLIN at address "},
      {"UnknownCommType", {{1, "7"}}, 11, "\r\nType mismatch in line No line number in module "
                                          "TARVOLIN at address "},
  };
  for (const Case& c : cases) {
    DoorNode node;
    WriteDoor32(node, c.changes, "\r\n", c.count);
    std::unique_ptr<ChildProcess> door =
        node.StartDoor(OnTheCallersTerminal(node, node.Options()));
    // No key is typed here, so a door that paused for one would run into the deadline and give -1
    // instead of 0.
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.name << ": no key pause";
    node.caller.ReadQuiet(50, 500);
    EXPECT_EQ(node.caller.Output(), "") << c.name;
    EXPECT_NE(node.LocalOutput().find(c.report), std::string::npos)
        << c.name << ": " << node.LocalOutput();
  }
}

TEST(Door32SysCaller, DownloadsTheResultFileIntactThroughTheAdapterOnThePortTheDoorSet) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  WriteDoor32(node, {{3, "115200"}});
  std::string bytes;
  // The low byte of i * 7919 / 8: 0, then 221 (989 - 768), then 187 (1979 - 1792). The pattern
  // repeats after 2048 bytes and holds every byte value, control characters included, so a byte
  // the line alters or swallows shows. The largest product, about 792 million, still fits an int.
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>((i * 7919) >> 3);
  node.directory.Write("GAME/PLAYER3.RST", bytes);
  TemporaryDirectory caller;
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, OnTheCallersTerminal(node, TransferOptions(node)), "d", &door))
      << node.caller.Output();
  // The receiver is started only once the door's side has begun the session.
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> rz = StartPeer(node.caller, {"rz", "--binary"}, caller.Path(),
                                               "/dev/null");
  EXPECT_EQ(rz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0) << node.LocalOutput();
  EXPECT_EQ(NamesIn(caller.Path()), std::vector<std::string>{"PLAYER3.RST"});
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing both 100000-byte strings.
  EXPECT_TRUE(caller.Read("PLAYER3.RST") == bytes) << "the file arrived changed";
}

}  // namespace
}  // namespace tarvolin::testing

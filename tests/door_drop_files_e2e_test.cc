// The door with the drop files BBS packages write, as they write them (tests/fixtures/), on
// the caller's Telnet connection on 127.0.0.1 or a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/door_node.h"
#include "tests/fixture_bytes.h"
#include "tests/loopback_connection.h"
#include "tests/telnet_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 10000;  // far beyond what any of these takes
constexpr int kCallerFd = 7;        // where the door finds the caller's socket

// True once the door `pid` has read everything that came on the socket (whose other copy the
// test holds as `serverFd`) and is back in its key wait.
bool KeysTaken(int serverFd, int pid) {
  long long deadline = NowMs() + kDeadlineMs;
  for (;;) {
    int unread = 0;
    if (ioctl(serverFd, FIONREAD, &unread) == 0 && unread == 0 &&
        WaitUntilInKeyWait(pid, kDeadlineMs)) {
      ioctl(serverFd, FIONREAD, &unread);
      if (unread == 0) return true;
    }
    if (NowMs() > deadline) return false;
    usleep(2000);
  }
}

// A node whose TARVOLIN.CFG names `dropName` in its directory, which holds `fixture`.
void UseDropFile(DoorNode& node, const std::string& dropName, const std::string& fixture) {
  std::string path = node.directory.Write(dropName, FixtureBytes(fixture));
  node.directory.Write("TARVOLIN.CFG", path + "\r\nC:\\GAME\r\n40\r\n3\r\n");
}

// WWIV 5's own chain.txt: lower-case name, LF line ends (line 20 alone ends in CR LF), 38400
// in lines 20 and 31, run with its raw Telnet socket as TARVOLIN_COM1=telnet:N. The menu
// comes with WWIV's BBS and SysOp names and the ANSI clear; Q quits.
TEST(DoorWithWwivChainTxt, OnItsTelnetSocketMenuAndQuit) {
  DoorNode node;
  UseDropFile(node, "chain.txt", "wwiv5/chain.txt");
  LoopbackConnection connection;
  TelnetPeer caller(connection.TakeClientFd(), {true, false});
  ChildOptions options = node.Options();
  options.environment["TARVOLIN_COM1"] = "telnet:" + std::to_string(kCallerFd);
  options.inherited[kCallerFd] = connection.ServerFd();
  options.outputFile.clear();
  options.errorFile = node.directory.Path() + "/local-screen";
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  std::string menu = MenuBytes(true, "Sam", "Night Harbour");
  ASSERT_TRUE(caller.WaitFor(menu, kDeadlineMs)) << caller.Data() << node.LocalOutput();
  ASSERT_TRUE(KeysTaken(connection.ServerFd(), door->Pid()));
  caller.Type("q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  connection.CloseServerFd();
  caller.ReadQuiet(50, 2000);
  EXPECT_EQ(caller.Data(), menu);
  EXPECT_EQ(node.LocalOutput(), LocalScreenBytes("Sam", "Night Harbour"));
}

// DOOR.SYS in both forms: the 31-line one names COM1: (here the caller's pseudo-terminal, by
// TARVOLIN_COM1) at 38400; the 52-line one COM0:, which puts the caller on the door's standard
// input and output (the caller's terminal), at 115200, with ANSI and line 35's SysOp. The
// visit log's start line names the node of line 4.
TEST(DoorWithDoorSys, BothFormsMenuAndQuit) {
  struct Case {
    const char* fixture;
    bool onStandardIo;
    bool ansi;
    const char* sysop;
    const char* node;
  } cases[] = {{"doorsys/31-lines-com1.sys", false, false, "The SysOp", "1"},
               {"doorsys/52-lines-com0.sys", true, true, "Sam", "2"}};
  for (const Case& c : cases) {
    DoorNode node;
    UseDropFile(node, "DOOR.SYS", c.fixture);
    ChildOptions options = node.Options();
    options.environment["TARVOLIN_LOG"] = node.directory.Path() + "/visits.log";
    if (c.onStandardIo) {
      options.environment.erase("TARVOLIN_COM1");
      options.unset.push_back("TARVOLIN_COM1");
      options.outputFile.clear();
      options.terminal = node.caller.SlavePath();
      options.errorFile = node.directory.Path() + "/local-screen";
    }
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    std::string menu = MenuBytes(c.ansi, c.sysop, "this BBS");
    ASSERT_TRUE(node.caller.WaitFor(menu, kDeadlineMs)) << c.fixture << node.caller.Output();
    ASSERT_TRUE(node.WaitUntilKeysTaken(door->Pid(), kDeadlineMs)) << c.fixture;
    node.caller.Type("q");
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.fixture;
    EXPECT_EQ(node.LocalOutput(), LocalScreenBytes(c.sysop, "this BBS")) << c.fixture;
    std::string started = "drop " + node.directory.Path() + "/DOOR.SYS node " + c.node + "\n";
    EXPECT_NE(node.directory.Read("visits.log").find(started), std::string::npos) << c.fixture;
  }
}

}  // namespace
}  // namespace tarvolin::testing

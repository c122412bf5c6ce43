// A BBS that hands the door the caller's connection on standard error, input or output as well
// as on the descriptor it names: nothing of the local screen, and nothing a program the door
// starts writes on its standard error (the adapter's result line, with a host path), reaches
// the caller. The caller is a real TCP connection on 127.0.0.1 with a Telnet peer at its end.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/telnet_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 10000;  // far beyond what any of these takes
constexpr int kCallerFd = 7;

// A DSZ that writes its result line, with the host path of the file, where the adapter does.
const char kStandInDsz[] =
    "#!/bin/sh\n"
    "echo \"dsz: sent $PWD/GAME/PLAYER3.RST, 6 bytes\" >&2\n";

TEST(DoorConsoleOffLine, NothingLocalReachesTheCallerWhicheverDescriptorsCarryTheLine) {
  struct Case {
    const char* port;
    bool onStandardIo;  // the socket is standard input and output too
    bool onOutput;      // the socket is standard output (not input)
  } cases[] = {
      {"telnet:7", false, false},  // standard error alone
      {"fd:7", false, true},       // standard output and error
      {"telnet:stdio", true, false},
      {"fd:7", true, false},       // all three
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) +
                 (c.onStandardIo ? " on stdio" : c.onOutput ? " on stdout" : ""));
    DoorNode node;
    std::string dsz = node.directory.Write("bin/DSZ", kStandInDsz);
    std::filesystem::permissions(dsz, std::filesystem::perms::owner_all);
    LoopbackConnection connection;
    TelnetPeer caller(connection.TakeClientFd(), {true, false});
    ChildOptions options = node.Options();
    options.environment["TARVOLIN_COM1"] = c.port;
    options.environment["PATH"] = node.directory.Path() + "/bin:" + getenv("PATH");
    options.unset.push_back("COMSPEC");
    options.inherited[kCallerFd] = connection.ServerFd();
    options.errorFd = connection.ServerFd();
    if (c.onStandardIo) {
      options.outputFile.clear();
      options.lineFd = connection.ServerFd();
    }
    if (c.onOutput) options.outputFd = connection.ServerFd();
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    ASSERT_TRUE(caller.WaitFor(MenuBytes(false), kDeadlineMs)) << caller.Data();
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
    caller.Type("d");
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    connection.CloseServerFd();
    caller.ReadQuiet(50, 2000);
    EXPECT_EQ(caller.Data(), MenuBytes(false)) << "exactly the menu, nothing local";
  }
}

}  // namespace
}  // namespace tarvolin::testing

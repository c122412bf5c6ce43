// A quick caller: a key sent the moment the menu's last byte has arrived is the door's answer,
// on a pseudo-terminal and on a Telnet connection on 127.0.0.1 alike. The door closes and
// opens the line again between the menu and the key wait; nothing of that may cost the key.
#include <gtest/gtest.h>

#include "tests/door_node.h"
#include "tests/telnet_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 10000;  // far beyond what any of these takes
constexpr int kCallerFd = 7;        // where the door finds the caller's socket
// Each round is one start of the door: a key lost now and then shows within a few.
constexpr int kRounds = 10;

// Whether the door ended on its inactivity limit, as its local screen (on standard output or,
// with the caller on a connection, standard error) tells.
bool EndedIdle(const DoorNode& node) {
  for (const char* file : {"local-screen", "local-errors"}) {
    if (node.directory.Exists(file) &&
        node.directory.Read(file).find("No key from the caller") != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(DoorQuickKey, AKeySentAsTheMenuArrivesIsTaken) {
  for (bool telnet : {false, true}) {
    const char* name = telnet ? "Telnet" : "PseudoTerminal";
    int taken = 0;
    for (int round = 0; round < kRounds; ++round) {
      DoorNode node;
      ChildOptions options = node.Options();
      options.errorFile = node.directory.Path() + "/local-errors";
      // A lost key ends the door soon, on its inactivity limit.
      options.environment["TARVOLIN_IDLE_SECONDS"] = "2";
      LoopbackConnection connection;
      std::unique_ptr<TelnetPeer> peer;
      if (telnet) {
        options.environment["TARVOLIN_COM1"] = "telnet:" + std::to_string(kCallerFd);
        options.inherited[kCallerFd] = connection.ServerFd();
        peer = std::make_unique<TelnetPeer>(connection.TakeClientFd(), TelnetPeer::Habits{});
      }
      std::unique_ptr<ChildProcess> door = node.StartDoor(options);
      bool menu = telnet ? peer->WaitFor(MenuBytes(false), kDeadlineMs)
                         : node.caller.WaitFor(MenuBytes(false), kDeadlineMs);
      ASSERT_TRUE(menu) << name;
      if (telnet) {
        peer->Type("q");
      } else {
        node.caller.Type("q");
      }
      ASSERT_EQ(door->Wait(kDeadlineMs), 0) << name;
      if (!EndedIdle(node)) ++taken;
    }
    EXPECT_EQ(taken, kRounds) << name << ": the q sent as the menu arrived was lost";
  }
}

}  // namespace
}  // namespace tarvolin::testing

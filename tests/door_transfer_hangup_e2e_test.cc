// A caller who hangs up while DSZ holds the line: the adapter sees the line go and ends the
// transfer at once, and the door, taking the line back, ends as after any transfer.
#include <gtest/gtest.h>

#include "tests/door_node.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what any of these takes

TEST(DoorTransferHangUp, AHangUpDuringAnyTransferEndsTheDoorNormally) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  for (const char* key : {"d", "u"}) {
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", std::string(1 << 20, 'r'));
    std::unique_ptr<ChildProcess> door;
    ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), key, &door)) << key;
    ASSERT_TRUE(WaitForSessionStart(node.caller)) << key;
    node.caller.HangUp();
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << key;
    EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"), std::vector<std::string>{"PLAYER3.RST"})
        << key << ": no turn file, nothing partial";
    EXPECT_NE(node.directory.Read("messages").find(
                  "dsz: the caller's connection closed: the transfer was stopped\n"),
              std::string::npos)
        << key << ": " << node.directory.Read("messages");
  }
}

}  // namespace
}  // namespace tarvolin::testing

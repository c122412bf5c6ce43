// A game directory with blanks in its name, kept in TARVOLIN.CFG in quotes as the set-up
// program writes it: both transfers run through the door with real lrzsz at the caller's end,
// DSZ started directly and through a COMSPEC interpreter that splits the line at its blanks.
#include <gtest/gtest.h>

#include "tests/door_node.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes

TEST(DoorGameDirectoryBlank, BothTransfersWorkDirectlyAndThroughTheInterpreter) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  for (bool throughComspec : {false, true}) {
    for (const char* key : {"d", "u"}) {
      SCOPED_TRACE(std::string(key) + (throughComspec ? " through COMSPEC" : " directly"));
      const bool upload = *key == 'u';
      DoorNode node;
      node.directory.Write("TARVOLIN.CFG", node.directory.Path() +
                                               "/CHAIN.TXT\r\n\"C:\\MY OWN GAME\"\r\n40\r\n3\r\n");
      const std::string game = "MY OWN GAME";
      node.directory.Write(game + "/PLAYER3.RST", "the result " + std::string(5000, '\xFF'));
      node.directory.Write(game + "/PLAYER3.TRN", "the old turn");
      TemporaryDirectory caller;
      const std::string moves = "the new turn " + std::string(5000, '\x18');
      caller.Write("moves.trn", moves);
      ChildOptions options = TransferOptions(node);
      if (throughComspec) {
        options.unset.clear();
        options.environment["COMSPEC"] = WriteComspec(node);
      }
      std::unique_ptr<ChildProcess> door;
      ASSERT_TRUE(PressAtTheMenu(node, options, key, &door));
      ASSERT_TRUE(WaitForSessionStart(node.caller)) << node.directory.Read("messages");
      std::unique_ptr<ChildProcess> peer =
          upload ? StartPeer(node.caller, {"sz", "--binary", "moves.trn"}, caller.Path(),
                             "/dev/null")
                 : StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
      EXPECT_EQ(peer->Wait(kDeadlineMs), 0);
      EXPECT_EQ(door->Wait(kDeadlineMs), 0);
      if (upload) {
        EXPECT_TRUE(node.directory.Read(game + "/PLAYER3.TRN") == moves);
      } else {
        EXPECT_TRUE(caller.Read("PLAYER3.RST") == node.directory.Read(game + "/PLAYER3.RST"));
      }
      EXPECT_EQ(NamesIn(node.directory.Path() + "/" + game),
                (std::vector<std::string>{"PLAYER3.RST", "PLAYER3.TRN"}));
      EXPECT_EQ(node.directory.Read("messages").find("usage"), std::string::npos)
          << node.directory.Read("messages");
    }
  }
}

}  // namespace
}  // namespace tarvolin::testing

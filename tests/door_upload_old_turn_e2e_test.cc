// The player's old turn file through an upload that does not bring a new one: the caller
// cancels part-way, hangs up, or never starts sending until the adapter's idle limit. With
// real sz as the caller's program, the old file's bytes are there as they were once the door
// has ended, nothing is left beside it, and a good upload replaces it.
#include <signal.h>
#include <gtest/gtest.h>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes

enum class Ending {
  kCancelled,  // the caller's sz is stopped part-way and cancels the session
  kHungUp,     // the caller's program is gone part-way and the line hangs up
  kStalled,    // the caller never starts sending
  kArrived,    // a whole upload
};

TEST(DoorUploadOldTurn, TheOldTurnFileStaysUntilANewOneHasArrivedWhole) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  const struct {
    const char* name;
    Ending ending;
    const char* adapterSays;  // the beginning of the adapter's line
  } cases[] = {{"Cancelled", Ending::kCancelled, "dsz: the caller cancelled the transfer"},
               {"HungUp", Ending::kHungUp, "dsz: the caller's connection closed"},
               {"Stalled", Ending::kStalled, "dsz: nothing of the caller's file arrived"},
               {"Arrived", Ending::kArrived, "dsz: received PLAYER3.TRN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorNode node;
    TemporaryDirectory caller;
    const std::string old = std::string("the old turn ") + std::string(3000, '\xFE');
    node.directory.Write("GAME/PLAYER3.TRN", old);
    // Large enough to be still under way when the caller's program goes.
    const std::string moves(c.ending == Ending::kArrived ? 100000 : 32 << 20, 'm');
    caller.Write("moves.trn", moves);
    ChildOptions options = TransferOptions(node);
    // However rz learns of the failure, at the latest the idle limit ends it.
    options.environment["TARVOLIN_DSZ_IDLE_SECONDS"] = "2";
    std::unique_ptr<ChildProcess> door;
    ASSERT_TRUE(PressAtTheMenu(node, options, "u", &door));
    ASSERT_TRUE(WaitForSessionStart(node.caller));

    std::unique_ptr<ChildProcess> sz;
    // sz's cancel is written as it ends, then drained and flushed: on the pseudo-terminal the
    // drain does not wait and the flush throws it away unread, where a line has sent it. So
    // the cancelling sz sits behind a relay that carries its bytes as a line does.
    std::unique_ptr<CallerLineTap> line;
    if (c.ending == Ending::kCancelled) {
      line = std::make_unique<CallerLineTap>(node.caller.MasterFd(),
                                             CallerLineTap::SendersEnd::kPassed);
      sz = StartPeer(line->ProgramFd(), {"sz", "--binary", "moves.trn"}, caller.Path());
    } else if (c.ending != Ending::kStalled) {
      sz = StartPeer(node.caller, {"sz", "--binary", "moves.trn"}, caller.Path(), "/dev/null");
    }
    const std::string game = node.directory.Path() + "/GAME";
    if (c.ending == Ending::kCancelled || c.ending == Ending::kHungUp) {
      const uintmax_t before = BytesUnder(game);
      for (long long deadline = NowMs() + kDeadlineMs;
           BytesUnder(game) <= before + 65536 && NowMs() < deadline;) {
        usleep(2000);
      }
      ASSERT_GT(BytesUnder(game), before + 65536) << "the upload was under way";
      if (c.ending == Ending::kCancelled) {
        sz->Signal(SIGTERM);  // sz sends its cancel as it ends
        EXPECT_NE(sz->Wait(kDeadlineMs), 0);
      } else {
        sz->Signal(SIGKILL);
        sz->Wait(kDeadlineMs);
        node.caller.HangUp();
      }
    }
    if (c.ending == Ending::kArrived) {
      EXPECT_EQ(sz->Wait(kDeadlineMs), 0);
    }

    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    const std::string messages = node.directory.Read("messages");
    EXPECT_NE(messages.find(c.adapterSays), std::string::npos) << messages;
    EXPECT_EQ(NamesIn(game), std::vector<std::string>{"PLAYER3.TRN"}) << "nothing beside it";
    EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") ==
                (c.ending == Ending::kArrived ? moves : old))
        << "the new turn, or else the old one unchanged";
    EXPECT_EQ(node.LocalOutput().find("was not found"), std::string::npos);
  }
}

}  // namespace
}  // namespace tarvolin::testing

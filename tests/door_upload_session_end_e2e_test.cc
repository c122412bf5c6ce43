// Uploads through the whole door from a caller's sz whose last two bytes, the "OO" after its
// ZFIN, may never reach the door: sz flushes its terminal as it ends, and on a line the bytes
// still in the terminal's queue are lost. The door's side must not wait for them: rz, given no
// "OO", would send its ZFIN again every 10 s and end only after 30 s.
#include <gtest/gtest.h>

#include <random>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

// Far beyond what an upload takes, and beyond the 30 s rz would wait, so that a door that
// waits still ends and the bytes show why.
constexpr int kDeadlineMs = 60000;

// A caller at the door's menu who has pressed U, with a turn file of every byte value and a
// seeded random run to send; the door's rz has begun.
struct UploadCall {
  UploadCall() {
    node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
    for (int value = 0; value < 256; ++value) moves += static_cast<char>(value);
    std::mt19937 random(5);
    while (moves.size() < 100000) moves += static_cast<char>(random() & 0xFF);
    caller.Write("moves.trn", moves);
    begun = PressAtTheMenu(node, TransferOptions(node), "u", &door) &&
            WaitForSessionStart(node.caller);
  }

  // After the door's end: the turn file is the caller's, nothing else is left, and the
  // adapter told of the upload.
  void ExpectTheTurnFileIntact() {
    EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") == moves) << "it arrived changed";
    EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"), std::vector<std::string>{"PLAYER3.TRN"});
    EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), "received", "PLAYER3.TRN",
                                   moves.size()))
        << node.directory.Read("messages");
  }

  DoorNode node;
  TemporaryDirectory caller;
  std::string moves;
  std::unique_ptr<ChildProcess> door;
  bool begun = false;
};

// sz directly on the caller's end of the line: its "OO" is lost or not, by chance.
TEST(DoorUploadSessionEnd, SzOnTheLineItselfEndsTheDoorWithTheTurnFileIntact) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  UploadCall call;
  ASSERT_TRUE(call.begun);
  EXPECT_EQ(StartPeer(call.node.caller, {"sz", "--binary", "moves.trn"}, call.caller.Path(),
                      "/dev/null")
                ->Wait(kDeadlineMs),
            0);

  // From here the test reads the line: whatever the door's side sends after sz has gone.
  call.node.caller.ClearOutput();
  for (long long deadline = NowMs() + kDeadlineMs; call.door->Running() && NowMs() < deadline;) {
    call.node.caller.WaitFor("", 50);
  }
  EXPECT_EQ(call.door->Wait(kDeadlineMs), 0);
  call.node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(Occurrences(call.node.caller.Output(), kZfinHeader), 0)
      << "rz sent its ZFIN again: it waited for the \"OO\"";
  call.ExpectTheTurnFileIntact();
}

// sz behind a line that loses exactly its "OO": every time.
TEST(DoorUploadSessionEnd, ASenderWhoseOoIsLostEndsTheDoorWithTheTurnFileIntact) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  UploadCall call;
  ASSERT_TRUE(call.begun);
  CallerLineTap tap(call.node.caller.MasterFd(), CallerLineTap::SendersEnd::kLost);
  EXPECT_EQ(StartPeer(tap.ProgramFd(), {"sz", "--binary", "moves.trn"}, call.caller.Path())
                ->Wait(kDeadlineMs),
            0);
  EXPECT_EQ(call.door->Wait(kDeadlineMs), 0);

  EXPECT_EQ(tap.Lost(), 2) << "sz sent its \"OO\" and the line lost it";
  EXPECT_EQ(Occurrences(tap.ToProgram(), kZfinHeader), 1)
      << "rz sent its ZFIN again: it waited for the \"OO\"";
  call.ExpectTheTurnFileIntact();
}

}  // namespace
}  // namespace tarvolin::testing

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

// Every byte value, then a seeded random run.
std::string Moves() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  std::mt19937 random(5);
  while (bytes.size() < 100000) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

// sz directly on the caller's end of the line: its "OO" is lost or not, by chance.
TEST(DoorUploadSessionEnd, SzOnTheLineItselfEndsTheDoorWithTheTurnFileIntact) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
  TemporaryDirectory caller;
  const std::string moves = Moves();
  caller.Write("moves.trn", moves);
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "u", &door));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> sz = StartPeer(node.caller, {"sz", "--binary", "moves.trn"},
                                               caller.Path(), "/dev/null");
  EXPECT_EQ(sz->Wait(kDeadlineMs), 0);

  // From here the test reads the line: whatever the door's side sends after sz has gone.
  node.caller.ClearOutput();
  while (door->Running()) node.caller.WaitFor("", 50);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(Occurrences(node.caller.Output(), kZfinHeader), 0)
      << "rz sent its ZFIN again: it waited for the \"OO\"";
  EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") == moves) << "the turn file arrived changed";
  EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), "received", "PLAYER3.TRN",
                                 moves.size()))
      << node.directory.Read("messages");
}

// sz behind a line that loses exactly its "OO": every time.
TEST(DoorUploadSessionEnd, ASenderWhoseOoIsLostEndsTheDoorWithTheTurnFileIntact) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
  TemporaryDirectory caller;
  const std::string moves = Moves();
  caller.Write("moves.trn", moves);
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "u", &door));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  CallerLineTap tap(node.caller.MasterFd(), CallerLineTap::SendersEnd::kLost);
  ChildOptions options;
  options.directory = caller.Path();
  options.lineFd = tap.ProgramFd();
  options.errorFile = "/dev/null";
  ChildProcess sz({LrzszProgram("sz"), "--binary", "moves.trn"}, options);
  EXPECT_EQ(sz.Wait(kDeadlineMs), 0);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);

  EXPECT_EQ(tap.Lost(), 2) << "sz sent its \"OO\" and the line lost it";
  EXPECT_EQ(Occurrences(tap.ToProgram(), kZfinHeader), 1)
      << "rz sent its ZFIN again: it waited for the \"OO\"";
  EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") == moves) << "the turn file arrived changed";
  EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"), std::vector<std::string>{"PLAYER3.TRN"});
  EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), "received", "PLAYER3.TRN",
                                 moves.size()))
      << node.directory.Read("messages");
}

}  // namespace
}  // namespace tarvolin::testing

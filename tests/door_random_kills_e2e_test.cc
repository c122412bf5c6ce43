// Red-team style runs, seeded and bounded: an upload through the whole door, on a
// pseudo-terminal or a Telnet connection, with real sz as the caller's program, and one
// SIGKILL at a random moment to the door, the adapter, the door's rz or the caller's sz: before
// the caller's program starts, while the file is under way, or after. Whatever was killed,
// nothing of the door's tree is left running or holding the line, and once the player's next
// upload has run (it puts back what a killed door left set aside) the game directory holds
// exactly the turn file: the old one unchanged, or the new one whole.
#include <signal.h>
#include <gtest/gtest.h>

#include <random>

#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"
#include "tests/telnet_client_relay.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes
constexpr int kRounds = 24;

enum Victim { kDoor, kAdapter, kDoorsRz, kCallersSz, kVictims };
const char* const kVictimNames[] = {"door", "dsz", "rz", "caller's sz"};
enum Phase { kStalled, kMoving, kEnding, kPhases };
// kStalled: the caller's program never starts (the kill comes within 300 ms); kMoving: the
// kill comes once that share of the file has arrived; kEnding: once the caller's sz has ended.
const char* const kPhaseNames[] = {"stalled", "moving", "ending"};

// The process called `name` under `pid`; -1 when none runs.
int ProcessUnder(int pid, const std::string& name) {
  for (int each : DescendantsOf(pid)) {
    if (ProcessName(each) == name) return each;
  }
  return -1;
}

TEST(DoorRandomKills, NothingIsLeftRunningAndThePlayerKeepsAWholeTurnFile) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  std::mt19937 random(20270102);
  for (int round = 0; round < kRounds; ++round) {
    const bool telnet = round % 2 == 1;
    const Victim victim = static_cast<Victim>(random() % kVictims);
    const Phase phase = static_cast<Phase>(random() % kPhases);
    const int percent = static_cast<int>(random() % 100);  // of the file, or of 300 ms
    SCOPED_TRACE("round " + std::to_string(round) + (telnet ? ", Telnet" : ", pty") + ", kill " +
                 kVictimNames[victim] + " " + kPhaseNames[phase] + " " + std::to_string(percent) +
                 "%");
    DoorNode node;
    TemporaryDirectory caller;
    const std::string old = "the old turn " + std::string(4000, '\x18');
    const std::string moves(2 << 20, 'm');
    node.directory.Write("GAME/PLAYER3.TRN", old);
    caller.Write("moves.trn", moves);
    LoopbackConnection connection;
    ChildOptions options =
        telnet ? TransferOptionsOn(node, connection.ServerFd()) : TransferOptions(node);
    options.environment["TARVOLIN_DSZ_IDLE_SECONDS"] = "2";

    std::unique_ptr<TelnetClientRelay> client;
    std::unique_ptr<ChildProcess> door;
    std::string lineLink = node.caller.SlavePath();
    if (telnet) {
      client = std::make_unique<TelnetClientRelay>(connection.ClientFd(), true);
      lineLink = DescriptorLink(connection.ServerFd());
      door = node.StartDoor(options);
      const std::string menuEnd = "Q) Quit back to BBS\r\n\r";
      ASSERT_NE(ReadUntil(client->ProgramFd(), menuEnd, kDeadlineMs).find(menuEnd),
                std::string::npos);
      ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
      ASSERT_EQ(write(client->ProgramFd(), "u", 1), 1);
    } else {
      ASSERT_TRUE(PressAtTheMenu(node, options, "u", &door));
    }
    ASSERT_TRUE(WaitUntil([&] { return RunsUnder(door->Pid(), "rz"); }, kDeadlineMs));
    std::unique_ptr<ChildProcess> sz;
    if (phase != kStalled) {
      sz = telnet ? StartPeer(client->ProgramFd(), {"sz", "--binary", "moves.trn"}, caller.Path())
                  : StartPeer(node.caller, {"sz", "--binary", "moves.trn"}, caller.Path(),
                              "/dev/null");
    }
    const std::string game = node.directory.Path() + "/GAME";
    if (phase == kStalled) usleep(static_cast<useconds_t>(percent) * 3000);
    if (phase == kMoving) {
      const uintmax_t part = old.size() + moves.size() * static_cast<size_t>(percent) / 100;
      ASSERT_TRUE(
          WaitUntil([&] { return BytesUnder(game) >= part || !sz->Running(); }, kDeadlineMs));
    }
    if (phase == kEnding) {
      EXPECT_EQ(sz->Wait(kDeadlineMs), 0);
    }

    std::vector<int> tree = DescendantsOf(door->Pid());
    int pid = victim == kDoor        ? door->Pid()
              : victim == kAdapter  ? ProcessUnder(door->Pid(), "dsz")
              : victim == kDoorsRz  ? ProcessUnder(door->Pid(), "rz")
              : sz                  ? sz->Pid()
                                    : -1;
    if (pid > 0) kill(pid, SIGKILL);  // -1: it has ended already
    // A door that had ended by itself before the kill came ended well.
    const int exitCode = door->Wait(kDeadlineMs);
    EXPECT_TRUE(exitCode == 0 || (victim == kDoor && exitCode == 128 + SIGKILL)) << exitCode;
    // The caller's program may wait out its own time-outs on a line gone silent.
    if (sz) sz->Signal(SIGKILL);
    sz.reset();
    EXPECT_TRUE(WaitUntilAllGone(tree, lineLink, kDeadlineMs))
        << "still running or holding the line: " << ::testing::PrintToString(tree);
    client.reset();

    // The player's next upload, ended at once.
    std::unique_ptr<ChildProcess> next;
    ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "u", &next));
    ASSERT_TRUE(WaitUntil([&] { return RunsUnder(next->Pid(), "rz"); }, kDeadlineMs));
    next->Signal(SIGTERM);
    EXPECT_EQ(next->Wait(kDeadlineMs), 0);
    EXPECT_EQ(NamesIn(game), std::vector<std::string>{"PLAYER3.TRN"})
        << "no partial turn file, nothing left beside it";
    const std::string turn = node.directory.Read("GAME/PLAYER3.TRN");
    EXPECT_TRUE(turn == old || turn == moves)
        << "the turn file is neither the old one nor the new one whole (" << turn.size()
        << " bytes)";
  }
}

}  // namespace
}  // namespace tarvolin::testing

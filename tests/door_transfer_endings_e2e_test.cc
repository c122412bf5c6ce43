// A BBS ending the door while DSZ holds the line: SIGHUP or SIGTERM reach the door, which
// passes them on and ends once the transfer has, or SIGKILL ends the door at once and the
// adapter sees the pipe the door held for it close. Either way the transfer ends with nothing
// left running, the line free for the next caller, and no partial turn file; with real lrzsz
// at both ends of a pseudo-terminal.
#include <signal.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes
// Large enough to be still under way when the signal comes.
constexpr size_t kLargeFileBytes = 32 << 20;

enum class Phase {
  kStalled,  // the caller's program never starts: the door's sz or rz waits for it
  kMoving,   // the file is under way
};

struct EndingCase {
  int signal;
  Phase phase;
  const char* key;  // "d" download, "u" upload
};

std::string Describe(const EndingCase& c) {
  return std::string(strsignal(c.signal)) + (c.phase == Phase::kStalled ? ", stalled " : ", moving ") +
         (*c.key == 'd' ? "download" : "upload");
}

// The bytes of the regular files in and under `directory`.
uintmax_t BytesUnder(const std::string& directory) {
  uintmax_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
    std::error_code sizeError;
    if (entry.is_regular_file(sizeError)) bytes += entry.file_size(sizeError);
  }
  return bytes;
}

// Waits until `condition` holds; false when it has not within kDeadlineMs.
template <typename Condition>
bool WaitUntil(Condition condition) {
  for (long long deadline = NowMs() + kDeadlineMs; !condition();) {
    if (NowMs() >= deadline) return false;
    usleep(2000);
  }
  return true;
}

// The door's transfer program (sz or rz) among its descendants, once it runs.
bool TransferProgramRuns(int door, const char* name) {
  for (int pid : DescendantsOf(door)) {
    if (ProcessName(pid) == name) return true;
  }
  return false;
}

TEST(DoorTransferEndings, AnEndingSignalOrAKilledDoorLeavesNothingRunningAndNothingPartial) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  const EndingCase cases[] = {
      {SIGHUP, Phase::kStalled, "d"},  {SIGHUP, Phase::kStalled, "u"},
      {SIGHUP, Phase::kMoving, "d"},   {SIGHUP, Phase::kMoving, "u"},
      {SIGTERM, Phase::kStalled, "d"}, {SIGTERM, Phase::kStalled, "u"},
      {SIGTERM, Phase::kMoving, "d"},  {SIGTERM, Phase::kMoving, "u"},
      {SIGKILL, Phase::kStalled, "d"}, {SIGKILL, Phase::kStalled, "u"},
      {SIGKILL, Phase::kMoving, "d"},  {SIGKILL, Phase::kMoving, "u"},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    const bool upload = *c.key == 'u';
    DoorNode node;
    TemporaryDirectory caller;
    const std::string large(kLargeFileBytes, 'x');
    node.directory.Write("GAME/PLAYER3.RST",
                         c.phase == Phase::kMoving && !upload ? large : "result");
    node.directory.Write("GAME/PLAYER3.TRN", "the old turn");
    if (upload) caller.Write("moves.trn", large);
    std::unique_ptr<ChildProcess> door;
    ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), c.key, &door));
    ASSERT_TRUE(WaitForSessionStart(node.caller));
    ASSERT_TRUE(WaitUntil([&] { return TransferProgramRuns(door->Pid(), upload ? "rz" : "sz"); }));

    std::unique_ptr<ChildProcess> peer;
    if (c.phase == Phase::kMoving) {
      peer = upload ? StartPeer(node.caller, {"sz", "--binary", "moves.trn"}, caller.Path(),
                                "/dev/null")
                    : StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
      const std::string receiving = upload ? node.directory.Path() + "/GAME" : caller.Path();
      const uintmax_t before = BytesUnder(receiving);
      ASSERT_TRUE(WaitUntil([&] { return BytesUnder(receiving) > before; }));
    }
    std::vector<int> left = DescendantsOf(door->Pid());
    door->Signal(c.signal);

    EXPECT_EQ(door->Wait(kDeadlineMs), c.signal == SIGKILL ? 128 + SIGKILL : 0);
    EXPECT_TRUE(WaitUntilAllGone(left, node.caller.SlavePath(), kDeadlineMs))
        << "still running or holding the line: " << ::testing::PrintToString(left);
    if (peer) peer->Wait(kDeadlineMs);
    EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"),
              upload ? std::vector<std::string>{"PLAYER3.RST"}
                     : (std::vector<std::string>{"PLAYER3.RST", "PLAYER3.TRN"}))
        << "no partial turn file, nothing left beside it";
    EXPECT_NE(node.directory.Read("messages").find("dsz: asked to end: the transfer was stopped\n"),
              std::string::npos)
        << node.directory.Read("messages");

    // The line is free: the next door on it claims it and shows its menu.
    node.caller.ClearOutput();
    std::unique_ptr<ChildProcess> next = node.StartDoor();
    EXPECT_TRUE(node.caller.WaitFor("Q) Quit back to BBS\r\n\r", kDeadlineMs))
        << node.caller.Output();
    next->Signal(SIGTERM);
    EXPECT_EQ(next->Wait(kDeadlineMs), 0);
  }
}

}  // namespace
}  // namespace tarvolin::testing

// A caller who hangs up mid-transfer on a line without modem lines (a pseudo-terminal): the
// built adapter, started as the door starts it for D or U, sees the line close while sz or rz
// is still at work, ends it at once and keeps nothing of a partial upload.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "tests/door_node.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes

// True once a file that is not `except` has begun to grow somewhere below `directory`.
bool PartialFileBelow(const std::string& directory, const std::string& except, int timeoutMs) {
  for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline; usleep(2000)) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
      if (entry.is_regular_file(error) && entry.path() != except && entry.file_size(error) > 0) {
        return true;
      }
    }
  }
  return false;
}

TEST(DszLineHangUp, AHangUpMidTransferEndsItAtOnceAndKeepsNoPartialUpload) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  std::string bytes(16 * 1024 * 1024, '\0');  // far more than passes before the hang-up
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  struct Case {
    const char* name;
    std::vector<std::string> command;  // the adapter's words after "ha on"
    std::vector<std::string> callers;  // the caller's program
  } cases[] = {
      {"Download", {"est", "0", "9600", "sz", "C:\\GAME\\PLAYER3.RST"}, {"rz", "--binary"}},
      {"Upload", {"rz", "C:\\GAME\\PLAYER3.TRN"}, {"sz", "--binary", "MOVES"}},
  };
  for (const Case& c : cases) {
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", bytes);
    std::string oldTurn = node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
    TemporaryDirectory caller;
    caller.Write("MOVES", bytes);
    ChildOptions options = TransferOptions(node);
    options.directory = node.directory.Path();
    options.environment["TARVOLIN_DSZ_IDLE_SECONDS"] = "3600";
    std::vector<std::string> words = {BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha",
                                      "on"};
    words.insert(words.end(), c.command.begin(), c.command.end());
    ChildProcess dsz(words, options);
    ASSERT_TRUE(WaitForSessionStart(node.caller)) << c.name;
    std::unique_ptr<ChildProcess> peer = StartPeer(node.caller, c.callers, caller.Path(),
                                                   "/dev/null");

    std::string growing = c.callers[0] == "rz" ? caller.Path() : node.directory.Path() + "/GAME";
    ASSERT_TRUE(PartialFileBelow(growing, oldTurn, kDeadlineMs)) << c.name << ": it had begun";
    peer->Signal(SIGKILL);  // the caller's program holds the line too: it goes first
    peer->Wait(kDeadlineMs);
    node.caller.HangUp();

    EXPECT_EQ(dsz.Wait(kDeadlineMs), 6) << c.name << ": " << node.directory.Read("messages");
    EXPECT_NE(node.directory.Read("messages").find(
                  "dsz: the caller's connection closed: the transfer was stopped\n"),
              std::string::npos)
        << c.name << ": " << node.directory.Read("messages");
    EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"),
              (std::vector<std::string>{"PLAYER3.RST", "PLAYER3.TRN"}))
        << c.name << ": nothing partial is left";
    EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "the caller's old turn") << c.name;
  }
}

}  // namespace
}  // namespace tarvolin::testing

// The door's command line and the nodes of one install: TARVOLIN.CFG and the visit log named
// by --config wherever the door starts, a node's drop file by --drop-file, the BBS's own
// arguments ignored, usage errors and refused settings told to the SysOp alone; two nodes
// sharing one TARVOLIN.CFG, game directory and log while the same player uploads on both.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "tests/door_node.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes

std::unique_ptr<ChildProcess> StartDoorWith(const ChildOptions& options,
                                            const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {BuiltProgram("tarvolin")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<ChildProcess>(argv, options);
}

// The door started in a directory of its own, away from TARVOLIN.CFG, with the node numbers a
// BBS appends: the configuration, the drop file --drop-file names (not record 1's) and the
// log beside the configuration.
TEST(DoorArguments, ConfigAndDropFileAreFoundWhereverTheDoorStarts) {
  DoorNode node;
  node.directory.Write("TARVOLIN.CFG",
                       node.directory.Path() + "/NONE.TXT\r\nC:\\GAME\r\n40\r\n3\r\n");
  TemporaryDirectory elsewhere;
  elsewhere.Write("chain.txt", [] {
    std::string bytes;
    for (int line = 1; line <= 32; ++line) {
      bytes += DoorNode::DropLine(line, {{22, "Node Two"}, {23, "Kim"}}) + "\r\n";
    }
    return bytes;
  }());
  TemporaryDirectory start;
  ChildOptions options = node.Options();
  options.directory = start.Path();
  options.environment.erase("TARVOLIN_LOG");
  std::unique_ptr<ChildProcess> door =
      StartDoorWith(options, {"3", "--config", node.directory.Path() + "/TARVOLIN.CFG", "17",
                              "--drop-file=" + elsewhere.Path() + "/chain.txt"});
  ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false, "Kim", "Node Two"), kDeadlineMs))
      << node.caller.Output();
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  node.caller.Type("q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_EQ(NamesIn(start.Path()), std::vector<std::string>{});
  std::string log = node.directory.Read("TARVOLIN.LOG");
  EXPECT_NE(log.find(" drop " + elsewhere.Path() + "/chain.txt config " + node.directory.Path() +
                     "/TARVOLIN.CFG\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" menu choice Q\n"), std::string::npos) << log;
}

// What the door does not take is told on the local console and in the log, and the caller's
// line is never touched; --help and --version answer on standard output.
TEST(DoorArguments, UsageErrorsAndRefusedSettingsReachOnlyTheSysop) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    int exitCode;
    std::string told;  // on the local console, and in the log when `logged`
    bool logged;
  } cases[] = {
      {"UnknownOption", {"1", "--node", "5"}, {}, 2,
       "unknown option --node. Usage: tarvolin [--config FILE] [--drop-file FILE] | --help | "
       "--version", true},
      {"ConfigWithoutFile", {"--config"}, {}, 2, "--config needs a file. Usage: tarvolin", true},
      {"EmptyDropFile", {"--drop-file="}, {}, 2, "--drop-file needs a file. Usage:", true},
      {"HelpWithAnUnknownOption", {"--help", "--x"}, {}, 2, "unknown option --x.", true},
      {"EscapeSettingWord", {}, {{"TARVOLIN_DSZ_ESCAPE", "yes"}}, 0,
       "TARVOLIN_DSZ_ESCAPE must be 1 (sz escapes every control character) or 0 (unset: 0).",
       true},
      {"EscapeSettingEmpty", {}, {{"TARVOLIN_DSZ_ESCAPE", ""}}, 0,
       "TARVOLIN_DSZ_ESCAPE must be 1", true},
      {"Help", {"--help", "2"}, {}, 0,
       "Usage: tarvolin [--config FILE] [--drop-file FILE] | --help | --version\n", false},
      {"Version", {"--version"}, {}, 0, "tarvolin ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorNode node;
    ChildOptions options = node.Options();
    options.environment.erase("TARVOLIN_LOG");
    for (const auto& [name, value] : c.environment) options.environment[name] = value;
    EXPECT_EQ(StartDoorWith(options, c.arguments)->Wait(kDeadlineMs), c.exitCode);
    EXPECT_NE(node.LocalOutput().find(c.told), std::string::npos) << node.LocalOutput();
    if (c.logged) {
      EXPECT_NE(node.directory.Read("TARVOLIN.LOG").find(c.told), std::string::npos);
    } else {
      EXPECT_FALSE(node.directory.Exists("TARVOLIN.LOG"));
    }
    node.caller.ReadQuiet(100, 2000);
    EXPECT_EQ(node.caller.Output(), "") << "the caller's line was written";
  }
}

// The same player on two nodes at once, each node with a drop file of its own and both with
// one TARVOLIN.CFG, game directory and log: both upload at the same time. The turn file is
// then one upload whole, every other file in the game directory is whole too, and every log
// line is whole, each door's in order.
TEST(DoorArguments, TwoNodesOfOneInstallKeepEveryFileWhole) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  TemporaryDirectory shared;
  shared.Write("TARVOLIN.CFG", "NONE.TXT\r\nC:\\GAME\r\n40\r\n3\r\n");
  const std::string result(100000, 'r'), oldTurn = "the caller's old turn";
  shared.Write("GAME/PLAYER3.RST", result);
  shared.Write("GAME/PLAYER3.TRN", oldTurn);
  std::vector<std::string> uploads;
  std::vector<std::unique_ptr<DoorNode>> nodes;
  std::vector<std::unique_ptr<TemporaryDirectory>> callers;
  std::vector<std::unique_ptr<ChildProcess>> doors, peers;
  for (size_t n = 0; n < 2; ++n) {
    uploads.push_back(std::string(300000, static_cast<char>('a' + n)));
    nodes.push_back(std::make_unique<DoorNode>());
    callers.push_back(std::make_unique<TemporaryDirectory>());
    callers[n]->Write("moves.trn", uploads[n]);
  }
  for (size_t n = 0; n < 2; ++n) {
    ChildOptions options = TransferOptions(*nodes[n]);
    options.environment["TARVOLIN_DRIVE_C"] = shared.Path();
    options.environment.erase("TARVOLIN_LOG");
    doors.push_back(StartDoorWith(
        options, {"--config", shared.Path() + "/TARVOLIN.CFG", "--drop-file",
                  nodes[n]->directory.Path() + "/CHAIN.TXT", std::to_string(n + 1), "7"}));
  }
  for (size_t n = 0; n < 2; ++n) {
    ASSERT_TRUE(nodes[n]->caller.WaitFor(MenuBytes(false), kDeadlineMs)) << n;
    ASSERT_TRUE(WaitUntilInKeyWait(doors[n]->Pid(), kDeadlineMs)) << n;
  }
  for (size_t n = 0; n < 2; ++n) nodes[n]->caller.Type("u");
  for (size_t n = 0; n < 2; ++n) {
    ASSERT_TRUE(WaitForSessionStart(nodes[n]->caller)) << n;
    peers.push_back(StartPeer(nodes[n]->caller, {"sz", "--binary", "moves.trn"},
                              callers[n]->Path(), "/dev/null"));
  }
  for (size_t n = 0; n < 2; ++n) {
    EXPECT_EQ(peers[n]->Wait(kDeadlineMs), 0) << n;
    EXPECT_EQ(doors[n]->Wait(kDeadlineMs), 0) << n;
  }

  std::string turn = shared.Read("GAME/PLAYER3.TRN");
  EXPECT_TRUE(turn == uploads[0] || turn == uploads[1]) << "the turn file is no whole upload";
  const std::set<std::string> whole = {result, oldTurn, uploads[0], uploads[1]};
  for (const std::string& name : NamesIn(shared.Path() + "/GAME")) {
    EXPECT_TRUE(whole.count(shared.Read("GAME/" + name))) << name << " is not whole";
  }
  const std::regex line(R"(\S+ tarvolin\[(\d+)\] user 40 (\w+) .*)");
  std::map<int, std::vector<std::string>> eventsOfDoor;
  std::string log = shared.Read("TARVOLIN.LOG");
  size_t start = 0;
  for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    std::smatch match;
    std::string text = log.substr(start, end - start);
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    eventsOfDoor[std::stoi(match[1])].push_back(match[2]);
  }
  EXPECT_EQ(start, log.size()) << "the log's last line is cut";
  for (const auto& door : doors) {
    EXPECT_EQ(eventsOfDoor[door->Pid()],
              (std::vector<std::string>{"start", "menu", "upload", "upload"}))
        << log;
  }
}

}  // namespace
}  // namespace tarvolin::testing

// The visit log of the real door: the lines of a download and an upload with real lrzsz at the
// caller's end, of a caller not listed, a hang-up, an ending signal, inactivity and a failure
// report, each in order with its fields; two nodes appending to one log at once; a log that
// cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <regex>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/telnet_peer.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes

// A line's fields: the time stamp with its UTC offset, the program and its process id, the
// user number, the event.
const std::regex kLogLine(
    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d (tarvolin|tarvoset)\[(\d+)\] user (\S+) (.*))");

struct LogLineFields {
  std::string program;
  int processId = 0;
  std::string user;
  std::string event;
};

// The log's lines, each of which must be whole and well formed.
std::vector<LogLineFields> ReadLog(const std::string& text) {
  std::vector<LogLineFields> lines;
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is whole";
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    std::smatch match;
    if (!std::regex_match(line, match, kLogLine)) {
      ADD_FAILURE() << "a line not of the log's form: " << line;
      continue;
    }
    lines.push_back({match[1], std::stoi(match[2]), match[3], match[4]});
  }
  return lines;
}

// Checks that the log holds, in order, lines of the door `pid` for `user` whose events match
// `events` (regular expressions).
void ExpectDoorLines(const std::string& log, int pid, const std::string& user,
                     const std::vector<std::string>& events) {
  std::vector<LogLineFields> lines = ReadLog(log);
  ASSERT_EQ(lines.size(), events.size()) << log;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].program, "tarvolin") << i;
    EXPECT_EQ(lines[i].processId, pid) << i;
    EXPECT_EQ(lines[i].user, user) << i;
    EXPECT_TRUE(std::regex_match(lines[i].event, std::regex(events[i])))
        << "line " << i << ": " << lines[i].event << "\nwanted: " << events[i];
  }
}

// The door's options with the log in its usual place, TARVOLIN.LOG beside TARVOLIN.CFG.
ChildOptions WithTheLog(ChildOptions options) {
  options.environment.erase("TARVOLIN_LOG");
  return options;
}

std::string StartEvent(const DoorNode& node) {
  return "start COM1 " + node.caller.SlavePath() + " \\(device\\) drop " + node.directory.Path() +
         "/CHAIN.TXT";
}

// A download and an upload with lrzsz at the caller's end: the choice, the transfer's start
// and its end with the file's size and the adapter's result.
TEST(DoorVisitLog, ATransferLogsItsChoiceStartAndEnd) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  struct Case {
    const char* key;
    std::vector<std::string> peer;  // lrzsz at the caller's end, in the caller's directory
    std::vector<std::string> events;
  } cases[] = {
      {"d", {"rz", "--binary"},
       {"menu choice D", R"(download started C:\\x5CGAME\\x5CPLAYER3.RST)",
        R"(download ended 100000 bytes \d+ s sent)"}},
      {"u", {"sz", "--binary", "moves.trn"},
       {"menu choice U", R"(upload started C:\\x5CGAME\\x5CPLAYER3.TRN)",
        R"(upload ended 5000 bytes \d+ s received)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", std::string(100000, 'r'));
    node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
    TemporaryDirectory caller;
    caller.Write("moves.trn", std::string(5000, 'm'));
    std::unique_ptr<ChildProcess> door;
    ASSERT_TRUE(PressAtTheMenu(node, WithTheLog(TransferOptions(node)), c.key, &door));
    ASSERT_TRUE(WaitForSessionStart(node.caller));
    EXPECT_EQ(StartPeer(node.caller, c.peer, caller.Path(), "/dev/null")->Wait(kDeadlineMs), 0);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    std::vector<std::string> events = {StartEvent(node)};
    events.insert(events.end(), c.events.begin(), c.events.end());
    ExpectDoorLines(node.directory.Read("TARVOLIN.LOG"), door->Pid(), "40", events);
  }
}

TEST(DoorVisitLog, ACallerNotListedLogsTheNotFoundReport) {
  DoorNode node;
  node.WriteDropFile({{1, "41"}});
  PseudoTerminal console;  // a key there ends the report's pause
  ChildOptions options = WithTheLog(node.Options());
  options.outputFile.clear();
  options.terminal = console.SlavePath();
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  ASSERT_TRUE(node.caller.WaitFor(kNotFoundRows, kDeadlineMs)) << node.caller.Output();
  console.Type(" ");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  ExpectDoorLines(node.directory.Read("TARVOLIN.LOG"), door->Pid(), "41",
                  {StartEvent(node), "not-found report \\(error 62: Input past end of file\\)"});
}

TEST(DoorVisitLog, AHangUpAtTheMenuIsLogged) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = node.StartDoor(WithTheLog(node.Options()));
  ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs));
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  node.caller.HangUp();
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  ExpectDoorLines(node.directory.Read("TARVOLIN.LOG"), door->Pid(), "40",
                  {StartEvent(node), "hang-up"});
}

TEST(DoorVisitLog, AnEndingSignalAtTheMenuIsLogged) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = node.StartDoor(WithTheLog(node.Options()));
  ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs));
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  door->Signal(SIGTERM);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  ExpectDoorLines(node.directory.Read("TARVOLIN.LOG"), door->Pid(), "40",
                  {StartEvent(node), "ending signal"});
}

TEST(DoorVisitLog, InactivityIsLoggedWithItsLimit) {
  DoorNode node;
  ChildOptions options = WithTheLog(node.Options());
  options.environment["TARVOLIN_IDLE_SECONDS"] = "1";
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  ExpectDoorLines(node.directory.Read("TARVOLIN.LOG"), door->Pid(), "40",
                  {StartEvent(node), "inactivity: no key for 1 second"});
}

TEST(DoorVisitLog, AFailureReportIsLoggedWithItsTextBeforeTheUserIsKnown) {
  DoorNode node;
  node.directory.Write("TARVOLIN.CFG", node.directory.Path() + "/NO-CHAIN.TXT\r\nC:\\GAME\r\n");
  std::unique_ptr<ChildProcess> door = node.StartDoor(WithTheLog(node.Options()));
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  ExpectDoorLines(node.directory.Read("TARVOLIN.LOG"), door->Pid(), "-",
                  {"start port unknown drop " + node.directory.Path() + "/NO-CHAIN.TXT",
                   "drop file " + node.directory.Path() + "/NO-CHAIN.TXT cannot be read: File "
                   "not found",
                   "failure report: File not found in line No line number in module TARVOLIN "
                   "at address [0-9A-F]{4}:[0-9A-F]{4} \\(error 53\\)"});
}

// A hang-up or an ending signal while a download waits for the caller's program, on a
// pseudo-terminal and on Telnet: the transfer's end, with the adapter's result, and then how
// the door ended, the same on either line.
TEST(DoorVisitLog, AnEndingDuringATransferIsLoggedTheSameOnEveryLine) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  constexpr int kCallerFd = 7;
  struct Case {
    bool telnet;
    bool hangUp;  // else SIGTERM
    const char* result;
    const char* ending;
  } cases[] = {
      {false, true, "line-closed", "hang-up"},
      {true, true, "line-closed", "hang-up"},
      {false, false, "asked-to-end", "ending signal"},
      {true, false, "asked-to-end", "ending signal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.telnet ? "Telnet, " : "pseudo-terminal, ") +
                 (c.hangUp ? "hang-up" : "SIGTERM"));
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", "result");
    ChildOptions options = WithTheLog(TransferOptions(node));
    LoopbackConnection connection;
    TelnetPeer telnetCaller(connection.TakeClientFd(), {true, false});
    std::string start = StartEvent(node);
    if (c.telnet) {
      options.environment["TARVOLIN_COM1"] = "telnet:" + std::to_string(kCallerFd);
      options.inherited[kCallerFd] = connection.ServerFd();
      start = "start COM1 telnet:7 \\(telnet\\) drop " + node.directory.Path() + "/CHAIN.TXT";
    }
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    if (c.telnet) {
      ASSERT_TRUE(telnetCaller.WaitFor(MenuBytes(false), kDeadlineMs));
      ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
      telnetCaller.Type("d");
    } else {
      ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs));
      ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
      node.caller.Type("d");
    }
    ASSERT_TRUE(c.telnet ? telnetCaller.WaitFor("**\x18" "B00", kDeadlineMs)
                         : WaitForSessionStart(node.caller));
    if (!c.hangUp) {
      door->Signal(SIGTERM);
    } else if (c.telnet) {
      connection.CloseServerFd();
      telnetCaller.HangUp();
    } else {
      node.caller.HangUp();
    }
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    ExpectDoorLines(node.directory.Read("TARVOLIN.LOG"), door->Pid(), "40",
                    {start, "menu choice D", "download started .*PLAYER3.RST",
                     std::string("download ended 6 bytes \\d+ s ") + c.result, c.ending});
  }
}

// Many door runs on two nodes at once, each run writing its two lines: every line whole and
// of one run, each run's two in order.
TEST(DoorVisitLog, TwoNodesAppendingAtOnceNeverMixTheirLines) {
  constexpr int kRunsPerNode = 100;
  TemporaryDirectory shared;
  std::string logPath = shared.Path() + "/nodes.log";
  std::vector<std::unique_ptr<DoorNode>> nodes;
  std::vector<std::unique_ptr<ChildProcess>> loops;
  for (int n = 0; n < 2; ++n) nodes.push_back(std::make_unique<DoorNode>());
  for (const auto& node : nodes) {
    node->directory.Write("TARVOLIN.CFG", node->directory.Path() + "/NONE.TXT\r\nC:\\GAME\r\n");
    ChildOptions options = node->Options();
    options.environment["TARVOLIN_LOG"] = logPath;
    options.outputFile = "/dev/null";
    std::string loop = "i=0; while [ $i -lt " + std::to_string(kRunsPerNode) + " ]; do '" +
                       BuiltProgram("tarvolin") + "'; i=$((i+1)); done";
    loops.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c", loop}, options));
  }
  for (const auto& loop : loops) EXPECT_EQ(loop->Wait(120000), 0);

  std::vector<LogLineFields> lines = ReadLog(shared.Read("nodes.log"));
  EXPECT_EQ(lines.size(), 2u * 3 * kRunsPerNode);
  std::map<int, std::vector<std::string>> eventsOfRun;
  for (const LogLineFields& line : lines) {
    eventsOfRun[line.processId].push_back(line.event.substr(0, line.event.find(' ')));
  }
  EXPECT_EQ(eventsOfRun.size(), 2u * kRunsPerNode);
  for (const auto& [pid, events] : eventsOfRun) {
    EXPECT_EQ(events, (std::vector<std::string>{"start", "drop", "failure"})) << pid;
  }
}

// A log that cannot be written costs one line on the local console, however many events
// the visit has, and the visit goes on to its end.
TEST(DoorVisitLog, ALogThatCannotBeWrittenCostsOneConsoleLineAndTheVisitGoesOn) {
  struct Case {
    const char* name;
    std::string logName;  // in the node's directory
    std::string message;
  } cases[] = {
      {"a directory in its place", "TARVOLIN.LOG", "Path/File access error"},
      {"a directory that does not exist", "no/such/dir/TARVOLIN.LOG", "File not found"},
      {"a read-only directory", "read-only/TARVOLIN.LOG", "Path/File access error"},
  };
  for (const Case& c : cases) {
    DoorNode node;
    node.directory.Write("TARVOLIN.LOG/kept", "");
    node.directory.Write("read-only/kept", "");
    chmod((node.directory.Path() + "/read-only").c_str(), 0555);
    if (c.logName.rfind("read-only", 0) == 0 && geteuid() == 0) {
      continue;  // the superuser may write a read-only directory
    }
    std::string logPath = node.directory.Path() + "/" + c.logName;
    ChildOptions options = node.Options();
    options.environment["TARVOLIN_LOG"] = logPath;
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs)) << c.name;
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs)) << c.name;
    node.caller.Type("q");
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.name;
    std::string screen = node.LocalOutput();
    // The console's line wraps at its width: read it as one.
    for (size_t at; (at = screen.find("\r\n")) != std::string::npos;) screen.erase(at, 2);
    std::string told = "The visit log " + logPath + " cannot be written: " + c.message;
    EXPECT_EQ(Occurrences(screen, told), 1) << c.name << ": " << node.LocalOutput();
    EXPECT_EQ(Occurrences(screen, "The visit log"), 1) << c.name;
    EXPECT_EQ(node.caller.Output(), MenuBytes(false)) << c.name << ": nothing of it to the caller";
    chmod((node.directory.Path() + "/read-only").c_str(), 0755);
  }
}

}  // namespace
}  // namespace tarvolin::testing

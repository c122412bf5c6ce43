// The real door's system calls on its caller line from its start to the caller's Q, on a
// pseudo-terminal, counted with strace: the line must do its work in a handful of calls, not
// a few for every byte of the menu. Skipped where strace is not installed or may not trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/door_node.h"
#include "tests/process_tree.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what it takes, even traced
// Well above what the line needs (the menu sent, the line closed and opened again for the
// key, Q read, the line closed: under 80 calls) and far below a call or more for each byte
// of the menu.
constexpr int kMostSystemCalls = 120;

// The system calls an strace log shows on the caller line `device`: from its first open on,
// those on the descriptor it was opened as and the polls that watch it. The loader, the files
// and the local screen are left out: what they cost is not the line's and differs from build
// to build.
int LineCallsIn(const std::string& log, const std::string& device) {
  std::istringstream lines(log);
  std::string fd;
  int calls = 0;
  for (std::string line; std::getline(lines, line);) {
    std::string call = line.substr(std::min(line.find_first_not_of("0123456789 "), line.size()));
    if (call.rfind("openat(AT_FDCWD, \"" + device + "\"", 0) == 0) {
      fd = call.substr(call.rfind("= ") + 2);
      ++calls;
      continue;
    }
    if (fd.empty()) continue;
    bool onTheLine = call.find("(" + fd + ",") != std::string::npos ||
                     call.find("(" + fd + ")") != std::string::npos ||
                     call.find("{fd=" + fd + ",") != std::string::npos;
    if (onTheLine && call.rfind("<...", 0) != 0) ++calls;
  }
  return calls;
}

TEST(DoorSystemCalls, FromTheStartToQOnAPseudoTerminalTakeAHandfulOnTheLine) {
  std::string strace = ProgramOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  DoorNode node;
  std::string log = node.directory.Path() + "/calls";
  ChildOptions options = node.Options();
  // A leak check cannot run in a traced process: in the sanitizer build it would fail the run.
  options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
  ChildProcess traced({strace, "-f", "-qq", "-o", log, "--", BuiltProgram("tarvolin")},
                      options);
  if (!node.caller.WaitFor(MenuBytes(false), kDeadlineMs)) {
    int status = traced.Wait(kDeadlineMs);
    if (!node.directory.Exists("calls") || node.directory.Read("calls").empty()) {
      GTEST_SKIP() << "strace may not trace here (exit " << status << ")";
    }
    FAIL() << "no menu: " << node.caller.Output();
  }
  std::vector<int> below = DescendantsOf(traced.Pid());
  ASSERT_EQ(below.size(), 1u);
  ASSERT_TRUE(WaitUntilInKeyWait(below[0], kDeadlineMs));
  node.caller.Type("Q");
  ASSERT_EQ(traced.Wait(kDeadlineMs), 0);
  int calls = LineCallsIn(node.directory.Read("calls"), node.caller.SlavePath());
  EXPECT_LE(calls, kMostSystemCalls) << node.directory.Read("calls");
  RecordProperty("system_calls", calls);
}

}  // namespace
}  // namespace tarvolin::testing

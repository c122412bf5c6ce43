// The real door's system calls on its two files, TARVOLIN.CFG (read twice: the header, then
// the caller's entry) and the drop file, counted with strace: a regular file named as it is
// on the host is opened, looked at once, read and closed, with no look-up per directory, no
// poll and no change of its flags. Skipped where strace is not installed or may not trace.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/door_node.h"
#include "tests/process_tree.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what it takes, even traced
// Open, fstat (a directory is refused, a FIFO waits), read, close.
constexpr int kCallsPerRead = 4;

// The calls of an strace -y log that name `path`, one of the directories above it, or (as
// `relative`, when not empty) the file by the name it has in the current directory; calls on
// a descriptor count by the path strace shows for it.
int CallsOnFile(const std::string& log, const std::string& path, const std::string& relative) {
  std::vector<std::string> names;
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    names.push_back("\"" + path.substr(0, slash) + "\"");
  }
  names.push_back("\"" + path + "\"");
  names.push_back("<" + path + ">");
  if (!relative.empty()) names.push_back("\"" + relative + "\"");
  std::istringstream lines(log);
  int calls = 0;
  for (std::string line; std::getline(lines, line);) {
    for (const std::string& name : names) {
      if (line.find(name) != std::string::npos) {
        ++calls;
        break;
      }
    }
  }
  return calls;
}

TEST(DoorSystemCalls, ReadingTheConfigurationAndTheDropFileTakesFourCallsARead) {
  std::string strace = ProgramOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  DoorNode node;
  std::string log = node.directory.Path() + "/calls";
  ChildOptions options = node.Options();
  // A leak check cannot run in a traced process: in the sanitizer build it would fail the run.
  options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
  ChildProcess traced({strace, "-f", "-qq", "-y", "-o", log, "--", BuiltProgram("tarvolin")},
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
  std::string calls = node.directory.Read("calls");
  std::string directory = node.directory.Path();
  EXPECT_EQ(CallsOnFile(calls, directory + "/CHAIN.TXT", ""), kCallsPerRead) << calls;
  EXPECT_EQ(CallsOnFile(calls, directory + "/TARVOLIN.CFG", "TARVOLIN.CFG"), 2 * kCallsPerRead)
      << calls;
}

}  // namespace
}  // namespace tarvolin::testing

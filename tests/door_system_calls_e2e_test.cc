// The real door's system calls from its start to the caller's Q, on a pseudo-terminal,
// counted with strace: on its caller line, and in all. The line must do its work in a
// handful of calls, not a few for every byte of the menu, and the door's start must not be
// made of loading libraries; a regular file named as it is on the host is opened, looked at
// once, read and closed, with no look-up per directory, no poll and no change of its flags.
// Skipped where strace is not installed or may not trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "tests/door_node.h"
#include "tests/process_tree.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what it takes, even traced
// Well above what the line needs (the menu sent, the line closed and opened again for the
// key, Q read, the line closed: under 40 calls) and far below a call or more for each byte
// of the menu; for the whole door, above its 94 calls (about 30 the loader's, 30 the start-up
// and the files'), far below one shared library more or a call for each byte.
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

// The calls of the door's own process in an strace -f log, from its execve (the loader's
// work included) to its exit: each call once, however strace split it.
int ProcessCallsIn(const std::string& log) {
  std::istringstream lines(log);
  std::string pid;
  int calls = 0;
  for (std::string line; std::getline(lines, line);) {
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    if (pid.empty()) pid = line.substr(0, space);
    std::string call = line.substr(line.find_first_not_of(' ', space));
    bool notACall = call.rfind("<...", 0) == 0 || call.rfind("---", 0) == 0 ||
                    call.rfind("+++", 0) == 0;
    if (line.substr(0, space) == pid && !notACall) ++calls;
  }
  return calls;
}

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

// A sanitizer's run-time, mapped by the loader, makes many calls of its own at the start.
bool SanitizerRuntimeIn(const std::string& log) {
  return log.find("libasan") != std::string::npos || log.find("libubsan") != std::string::npos;
}

// The strace log of the built door on a pseudo-terminal caller line from its start to the
// caller's Q, with the paths of descriptors shown where `paths` (strace -y); empty, with
// *skip set, where strace is missing or may not trace.
std::string TraceDoorToQ(DoorNode& node, std::string* skip, bool paths = false) {
  std::string strace = ProgramOnPath("strace");
  if (strace.empty()) {
    *skip = "strace is not installed";
    return "";
  }
  if (kProgramsEmulated) {
    *skip = "under the emulator the system calls are the emulator's";
    return "";
  }
  std::string log = node.directory.Path() + "/calls";
  ChildOptions options = node.Options();
  // A leak check cannot run in a traced process: in the sanitizer build it would fail the run.
  options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
  std::vector<std::string> command = {strace, "-f", "-qq", "-o", log};
  if (paths) command.push_back("-y");
  command.insert(command.end(), {"--", BuiltProgram("tarvolin")});
  ChildProcess traced(command, options);
  if (!node.caller.WaitFor(MenuBytes(false), kDeadlineMs)) {
    int status = traced.Wait(kDeadlineMs);
    if (!node.directory.Exists("calls") || node.directory.Read("calls").empty()) {
      *skip = "strace may not trace here (exit " + std::to_string(status) + ")";
      return "";
    }
    ADD_FAILURE() << "no menu: " << node.caller.Output();
    return "";
  }
  std::vector<int> below = DescendantsOf(traced.Pid());
  EXPECT_EQ(below.size(), 1u);
  if (below.size() != 1 || !WaitUntilInKeyWait(below[0], kDeadlineMs)) {
    ADD_FAILURE() << "the door did not reach its key wait";
    return "";
  }
  node.caller.Type("Q");
  EXPECT_EQ(traced.Wait(kDeadlineMs), 0);
  return node.directory.Read("calls");
}

TEST(DoorSystemCalls, FromTheStartToQOnAPseudoTerminalTakeAHandfulOnTheLine) {
  DoorNode node;
  std::string skip;
  std::string log = TraceDoorToQ(node, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  if (log.empty()) return;
  int calls = LineCallsIn(log, node.caller.SlavePath());
  EXPECT_LE(calls, kMostSystemCalls) << log;
  RecordProperty("system_calls", calls);
}

// The whole door, loader and all: its start, the files, the local screen, both claims of the
// line, the menu, the key wait and the ending.
TEST(DoorSystemCalls, FromTheStartToQOnAPseudoTerminalTakeAHandfulInAll) {
  DoorNode node;
  std::string skip;
  std::string log = TraceDoorToQ(node, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  if (log.empty()) return;
  if (SanitizerRuntimeIn(log)) GTEST_SKIP() << "a sanitizer's run-time makes calls of its own";
  int calls = ProcessCallsIn(log);
  EXPECT_LE(calls, kMostSystemCalls) << log;
  RecordProperty("system_calls", calls);
}

TEST(DoorSystemCalls, ReadingTheConfigurationAndTheDropFileTakesFourCallsARead) {
  DoorNode node;
  std::string skip;
  std::string calls = TraceDoorToQ(node, &skip, true);
  if (!skip.empty()) GTEST_SKIP() << skip;
  if (calls.empty()) return;
  std::string directory = node.directory.Path();
  EXPECT_EQ(CallsOnFile(calls, directory + "/CHAIN.TXT", ""), kCallsPerRead) << calls;
  EXPECT_EQ(CallsOnFile(calls, directory + "/TARVOLIN.CFG", "TARVOLIN.CFG"), 2 * kCallsPerRead)
      << calls;
}

}  // namespace
}  // namespace tarvolin::testing

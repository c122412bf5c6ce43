// The set-up program's system calls for each key typed at its terminal, counted with strace:
// the wait for the key, the read that takes it in and at most one write for what it changes
// on the screen. The bytes of a key's sequence that one read took in are decoded without
// another call; a lone Esc costs one wait of the Esc time-out for a byte that might follow.
// Skipped where strace is not installed or may not trace.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what it takes, even traced
const std::string kDropFile = "What is the full path to your drop file";

// The key wait: a poll of standard input and the ending-signal pipe without time-out.
bool IsKeyWait(const std::string& call) {
  return call.rfind("poll([{fd=0, events=POLLIN}", 0) == 0 &&
         call.find("], 2, -1)") != std::string::npos;
}

// What one key cost between two key waits.
struct KeyCalls {
  int reads = 0;   // of standard input
  int writes = 0;  // to standard output
  std::vector<std::string> others;
};

// The calls after each key wait of an strace log of one process, up to the next key wait.
std::vector<KeyCalls> CallsAfterEachKeyWait(const std::string& log) {
  std::istringstream lines(log);
  std::vector<KeyCalls> keys;
  for (std::string call; std::getline(lines, call);) {
    if (IsKeyWait(call)) {
      keys.emplace_back();
    } else if (keys.empty() || call.rfind("+++", 0) == 0 || call.rfind("---", 0) == 0) {
      continue;
    } else if (call.rfind("read(0,", 0) == 0) {
      ++keys.back().reads;
    } else if (call.rfind("write(1,", 0) == 0) {
      ++keys.back().writes;
    } else {
      keys.back().others.push_back(call);
    }
  }
  return keys;
}

TEST(SetupKeySystemCalls, AKeyCostsItsReadAndAtMostOneWrite) {
  std::string strace = ProgramOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  if (kProgramsEmulated) GTEST_SKIP() << "under the emulator the system calls are the emulator's";
  TemporaryDirectory node;
  TemporaryDirectory tools;
  std::string log = tools.Path() + "/calls";
  std::string traced = tools.Write(
      "traced", "#!/bin/sh\nexec " + strace + " -qq -o " + log + " -- " +
                    BuiltProgram("tarvoset") + "\n");
  chmod(traced.c_str(), 0755);
  ChildOptions options;
  options.directory = node.Path();
  options.environment["TERM"] = "xterm";
  // A leak check cannot run in a traced process: in the sanitizer build it would fail the run.
  options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
  SetupSession setup(options, traced);
  if (!setup.WaitForQuestion(kDropFile, 2)) {
    if (!tools.Exists("calls")) GTEST_SKIP() << "strace may not trace here";
    FAIL() << setup.Output();
  }
  std::vector<int> below = DescendantsOf(setup.Pid());
  ASSERT_EQ(below.size(), 1u);
  int program = below[0];
  ASSERT_TRUE(WaitUntilInKeyWait(program, kDeadlineMs));

  struct Key {
    const char* name;
    std::string bytes;
    std::function<bool(const ScreenModel&)> done;
    int timedWaits;  // polls with the Esc time-out it may cost
  };
  const std::string prompt = kDropFile + "? ";
  const int start = static_cast<int>(prompt.size());
  std::vector<Key> keys = {
      {"a letter", "ab", [&](const ScreenModel& s) { return s.Row(2) == prompt + "ab"; }, 0},
      {"Left as CSI", "\x1b[D",
       [&](const ScreenModel& s) { return s.CursorColumn() == start + 1; }, 0},
      {"F1 as SS3 and a letter after it", "\x1bOPc",
       [&](const ScreenModel& s) { return s.Row(2) == prompt + "ac"; }, 0},
      {"Esc alone", "\x1b", [&](const ScreenModel& s) { return s.Row(2) == prompt.substr(0, prompt.size() - 1); }, 1},
  };
  for (const Key& key : keys) {
    setup.Type(key.bytes);
    ASSERT_TRUE(setup.WaitUntil(key.done)) << key.name << ": " << setup.Output();
    ASSERT_TRUE(WaitUntilInKeyWait(program, kDeadlineMs)) << key.name;
  }
  kill(program, SIGTERM);
  ASSERT_EQ(setup.WaitForExit(), 0);

  std::vector<KeyCalls> calls = CallsAfterEachKeyWait(tools.Read("calls"));
  // The first key wait is the first question's: the keys follow one another from there.
  ASSERT_GT(calls.size(), keys.size()) << tools.Read("calls");
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].name);
    const KeyCalls& key = calls[i];
    EXPECT_EQ(key.reads, 1);
    EXPECT_LE(key.writes, 1);
    int timedWaits = 0;
    std::string others;
    for (const std::string& call : key.others) {
      bool escWait = call.rfind("poll(", 0) == 0 && call.find("], 2, 50)") != std::string::npos;
      if (escWait) ++timedWaits;
      if (!escWait) others += call + "\n";
    }
    EXPECT_EQ(timedWaits, keys[i].timedWaits);
    EXPECT_EQ(others, "") << "no other call";
  }
}

}  // namespace
}  // namespace tarvolin::testing

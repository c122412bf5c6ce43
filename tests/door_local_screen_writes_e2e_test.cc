// The door's local screen when the caller is on its standard input and output: the console
// beside the caller (standard error) gathers what the door shows and writes it in a few
// pieces, before the door waits and at its ending, not a write per byte; and every ending
// still leaves the whole text there, in order with what a program the door started wrote.
// The writes are counted with strace; skipped where it is not installed or may not trace.
// What the console holds is shown before the door pauses, too.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/door_node.h"
#include "tests/process_tree.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what any of these takes, even traced
// The screen is written before the key wait, what follows before a program the door starts
// and at the ending: one to three. Far below the write per byte that the screen would
// otherwise cost (well over a hundred).
constexpr int kMostWrites = 3;

// The writes to standard error that an strace log of one process shows.
int StandardErrorWritesIn(const std::string& log) {
  std::istringstream lines(log);
  int writes = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("write(2,", 0) == 0 || line.rfind("writev(2,", 0) == 0) ++writes;
  }
  return writes;
}

enum class Act { kTypeQ, kHangUp, kSignal, kNone, kTypeU };

TEST(DoorLocalScreenWrites, EveryEndingLeavesTheWholeScreenInAFewWrites) {
  std::string strace = ProgramOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  if (kProgramsEmulated) GTEST_SKIP() << "under the emulator the system calls are the emulator's";
  const std::string kInactivity = "No key from the caller for 1 second: back to the BBS.\r\n";
  struct Case {
    const char* name;
    Act act;
    std::string idleSeconds;
    int dropLines;            // of CHAIN.TXT; fewer than 32 is a failure report at the start
    std::string localScreen;  // what standard error holds at the end; "" for the menu's screen
    bool menu;                // the caller gets the menu
  } cases[] = {
      {"Q", Act::kTypeQ, "", 32, "", true},
      {"hang-up", Act::kHangUp, "", 32, "Caller hung up.\r\n", true},
      {"ending signal", Act::kSignal, "", 32, "", true},
      {"inactivity", Act::kNone, "1", 32, kInactivity, true},
      {"a program started", Act::kTypeU, "", 32,
       "C:\\GAME\\PLAYER3.TRN was not found.  Now ULing a NEW TRN file.\r\nthe program's line\n",
       true},
      {"failure report", Act::kNone, "", 31,
       "\r\nInput past end of file in line No line number in module TARVOLIN at address ",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorNode node;
    node.WriteDropFile({}, "\r\n", c.dropLines);
    // A program in DSZ's place that writes one line to the console it shares with the door.
    node.directory.Write("bin/dsz", "#!/bin/sh\necho \"the program's line\" >&2\n");
    chmod((node.directory.Path() + "/bin/dsz").c_str(), 0755);
    ChildOptions options = node.Options();
    options.environment["TARVOLIN_COM1"] = "stdio";
    options.environment["PATH"] = node.directory.Path() + "/bin";
    options.unset.push_back("COMSPEC");
    if (!c.idleSeconds.empty()) options.environment["TARVOLIN_IDLE_SECONDS"] = c.idleSeconds;
    options.outputFile.clear();
    options.terminal = node.caller.SlavePath();
    options.errorFile = node.directory.Path() + "/local-screen";
    // A leak check cannot run in a traced process: in the sanitizer build it would fail the run.
    options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    std::string log = node.directory.Path() + "/calls";
    ChildProcess traced({strace, "-qq", "-e", "trace=write,writev", "-e", "signal=none", "-o",
                         log, "--", BuiltProgram("tarvolin")},
                        options);
    if (c.menu && !node.caller.WaitFor(MenuBytes(false), kDeadlineMs)) {
      int status = traced.Wait(kDeadlineMs);
      if (!node.directory.Exists("calls")) {
        GTEST_SKIP() << "strace may not trace here (exit " << status << ")";
      }
      FAIL() << "no menu: " << node.caller.Output();
    }
    if (c.act != Act::kNone) {
      std::vector<int> below = DescendantsOf(traced.Pid());
      ASSERT_EQ(below.size(), 1u);
      ASSERT_TRUE(WaitUntilInKeyWait(below[0], kDeadlineMs));
      if (c.act == Act::kTypeQ) node.caller.Type("Q");
      if (c.act == Act::kTypeU) node.caller.Type("U");
      if (c.act == Act::kHangUp) node.caller.HangUp();
      if (c.act == Act::kSignal) kill(below[0], SIGTERM);
    }
    ASSERT_EQ(traced.Wait(kDeadlineMs), 0);
    if (!c.menu) {
      EXPECT_NE(node.LocalOutput().find(c.localScreen), std::string::npos) << node.LocalOutput();
      EXPECT_EQ(node.LocalOutput().substr(node.LocalOutput().size() - 2), "\r\n")
          << "the last line is there whole";
    } else {
      EXPECT_EQ(node.LocalOutput(), LocalScreenBytes() + c.localScreen);
    }
    int writes = StandardErrorWritesIn(node.directory.Read("calls"));
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, kMostWrites);
  }
}

// True for a poll time-out of one to five seconds, as /proc shows it: the not-found pause.
bool IsPauseTimeOut(const std::string& shown) {
  unsigned long long ms = std::strtoull(shown.c_str(), nullptr, 16);
  return ms >= 1000 && ms <= 5000;
}

TEST(DoorLocalScreenWrites, TheConsoleShowsWhatItHoldsDuringTheNotFoundPause) {
  DoorNode node;
  node.WriteDropFile({{1, "41"}});
  ChildOptions options = node.Options();
  options.environment["TARVOLIN_LOG"] = node.directory.Path();  // a directory: not writable
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  ASSERT_TRUE(node.caller.WaitFor(kNotFoundRows, kDeadlineMs)) << node.caller.Output();
  ASSERT_TRUE(WaitUntilInPoll(door->Pid(), kDeadlineMs, IsPauseTimeOut));
  EXPECT_NE(node.LocalOutput().find("The visit log "), std::string::npos)
      << "the console's line is shown while the door pauses";
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
}

}  // namespace
}  // namespace tarvolin::testing

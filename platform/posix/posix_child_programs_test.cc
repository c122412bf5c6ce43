#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/posix/posix.h"
#include "tests/child_process.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin {
namespace {

// A child-programs service of its own, its waits timed by the host's clock.
struct RealPrograms {
  std::unique_ptr<Clock> clock = MakePosixClock();
  std::unique_ptr<ChildPrograms> programs = MakePosixChildPrograms(*clock);
};

TEST(PosixChildPrograms, RunsAProgramWithItsArgumentsAndTheEnvironmentAndWaits) {
  testing::TemporaryDirectory directory;
  setenv("TARVOLIN_TEST_VALUE", "passed on", 1);
  std::string out = directory.Path() + "/out";
  int exitCode = -1;
  StartOutcome outcome = RealPrograms().programs->RunAndWait(
      "/bin/sh", {"/bin/sh", "-c", "sleep 0.1; printf '%s|%s|%s' \"$1\" \"$2\" \"$TARVOLIN_TEST_VALUE\" > \"$3\"; exit 3",
                  "sh", "a;b", "$(x) `y`", out}, &exitCode);
  unsetenv("TARVOLIN_TEST_VALUE");
  EXPECT_EQ(outcome, StartOutcome::kRan);
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(directory.Read("out"), "a;b|$(x) `y`|passed on") << "finished before RunAndWait returned";
}

TEST(PosixChildPrograms, AStartedProgramGetsTheBrokenPipeSignalAtItsDefault) {
  // The programs ignore SIGPIPE for themselves; what they start must not inherit that.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before = {};
  sigaction(SIGPIPE, &ignore, &before);
  testing::TemporaryDirectory directory;
  std::string out = directory.Path() + "/status";
  int exitCode = -1;
  StartOutcome outcome = RealPrograms().programs->RunAndWait(
      "/bin/sh", {"/bin/sh", "-c", "grep '^SigIgn:' /proc/self/status > \"$1\"", "sh", out},
      &exitCode);
  sigaction(SIGPIPE, &before, nullptr);
  ASSERT_EQ(outcome, StartOutcome::kRan);
  std::string line = directory.Read("status");
  ASSERT_EQ(line.substr(0, 7), "SigIgn:") << line;
  unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << line;
}

TEST(PosixChildPrograms, AProgramThatCannotStartIsReported) {
  testing::TemporaryDirectory directory;
  std::string notExecutable = directory.Write("plain", "data");
  int exitCode = -1;
  EXPECT_EQ(RealPrograms().programs->RunAndWait(notExecutable, {notExecutable}, &exitCode),
            StartOutcome::kFailed);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(RealPrograms().programs->RunAndWait("/nonexistent/x", {"/nonexistent/x"}, &exitCode),
            StartOutcome::kFailed);
}

// An ending signal that reaches this process while it waits is passed on, and a program that
// does not end on it is killed; the signal stays noted for this process's own ending.
TEST(PosixChildPrograms, AProgramThatIgnoresAPassedOnEndingSignalIsKilled) {
  CatchEndingSignals();
  OpenEndingSignalPipe();
  testing::TemporaryDirectory directory;
  std::string started = directory.Path() + "/started";
  std::thread sender([&] {
    for (long long deadline = testing::NowMs() + 30000;
         !directory.Exists("started") && testing::NowMs() < deadline;) {
      usleep(2000);
    }
    kill(getpid(), SIGINT);  // sent by a process: an ending signal, not a typed key
  });
  int exitCode = -1;
  StartOutcome outcome = RealPrograms().programs->RunAndWait(
      "/bin/sh", {"/bin/sh", "-c", "trap '' INT; : > \"$1\"; exec sleep 120", "sh", started},
      &exitCode);
  sender.join();
  EXPECT_EQ(outcome, StartOutcome::kRan);
  EXPECT_EQ(exitCode, 128 + SIGKILL);
  EXPECT_TRUE(EndingSignalArrived());
}

TEST(PosixChildPrograms, FindsProgramsOnPathOnly) {
  EXPECT_EQ(RealPrograms().programs->FindProgram("sh").value_or("").substr(0, 1), "/");
  EXPECT_FALSE(RealPrograms().programs->FindProgram("no-such-program-here"));
  EXPECT_EQ(RealPrograms().programs->FindProgram("/bin/sh"), "/bin/sh");
  EXPECT_FALSE(RealPrograms().programs->FindProgram("/etc/passwd")) << "not executable";
}

}  // namespace
}  // namespace tarvolin

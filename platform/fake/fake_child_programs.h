// The programs this process starts, for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/child_programs.h"

namespace tarvolin {

// Programs "run" by recording their path and arguments; `onPath` are the ones on PATH (name
// -> path), `outcome` what starting gives, `duringRun` what a run does meanwhile.
class FakeChildPrograms : public ChildPrograms {
 public:
  struct Run {
    std::string path;
    std::vector<std::string> arguments;
  };
  std::vector<Run> runs;
  std::map<std::string, std::string> onPath;
  StartOutcome outcome = StartOutcome::kRan;
  std::function<void()> duringRun;

  int runExitCode = 0;  // the exit code of a program that RunAndWait ran
  StartOutcome RunAndWait(const std::string& path, const std::vector<std::string>& arguments,
                          int* exitCode) override;
  std::optional<std::string> FindProgram(const std::string& name) override;

  // The program started on a device is recorded in `deviceRuns`; starting gives
  // `deviceStartError`, and `duringRun` runs as it starts. On the fake clock (`clock`, set by
  // FakeServices), counted from its start, it ends by itself with `childExitCode` once
  // `childRunsForMs` have passed (-1: never) or as soon as it has been given
  // `childEndsOnReading` (when that is not empty), as rz ends on its "OO"; the ending signal
  // arrives at `endingSignalAfterMs` and the line closes at `lineClosesAfterMs` (-1: never).
  // Through the program's relay filter it sends `programSends` and one byte ('z') a
  // millisecond for its first `childSendsForMs` (-1: all the time it runs), and the caller
  // sends `callerSends`, each at its time. What the filter gives the program (from the caller,
  // and at the times its WakeAtMs asks for, when AtTime is called) is gathered in `toProgram`,
  // what it gives the caller in `toCaller`. A wait moves the clock on through these to the
  // first that ends the wait or to its time-out, then runs `duringWait` (what the program does
  // meanwhile) unless the wait ended otherwise; it returns kRunning at once after caller's
  // bytes that make the filter's EndsWait true. `childEnded` counts EndChild. `childMessages`
  // is what it writes on its standard error, all given out at the next TakeChildMessages.
  struct Timed {
    int64_t atMs;  // after the program's start
    std::string bytes;
  };
  std::vector<DeviceProgram> deviceRuns;
  std::function<void()> duringWait;
  ErrorNumber deviceStartError = kNoError;
  int64_t childRunsForMs = 0;
  int childExitCode = 0;
  std::string childEndsOnReading;
  int64_t endingSignalAfterMs = -1;
  int64_t lineClosesAfterMs = -1;
  std::vector<Timed> programSends;
  std::vector<Timed> callerSends;
  int64_t childSendsForMs = 0;
  std::string toProgram;
  std::string toCaller;
  int childEnded = 0;
  std::string childMessages;
  FakeClock* clock = nullptr;

  ErrorNumber StartOnDevice(const DeviceProgram& program) override;
  ChildWait WaitForChild(int timeoutMs, int* exitCode) override;
  std::string TakeChildMessages() override { return std::exchange(childMessages, {}); }
  void EndChild() override;

 private:
  // Moves the clock on to `atMs`, and passes what the program sent meanwhile to the filter.
  void MoveTo(int64_t atMs);
  // Gives the program `bytes` (from the filter), noting when that ends it.
  void Give(const std::string& bytes);

  bool childRunning_ = false;
  int64_t childStartMs_ = 0;
  RelayFilter* relay_ = nullptr;
  size_t programSent_ = 0;       // programSends given to the filter
  size_t callerSent_ = 0;        // callerSends given to the filter
  int64_t streamedUntilMs_ = 0;  // the streamed bytes are given up to here
  bool endsOnWhatItRead_ = false;
  bool lineClosedTold_ = false;
};

}  // namespace tarvolin

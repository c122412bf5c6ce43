// The platform's process services for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/process.h"

namespace tarvolin {

// Programs "run" by recording their path and arguments; `programs` are the ones on PATH (name
// -> path), `outcome` what starting gives, `duringRun` what a run does meanwhile.
class FakeProcess : public Process {
 public:
  struct Run {
    std::string path;
    std::vector<std::string> arguments;
  };
  std::vector<Run> runs;
  std::map<std::string, std::string> programs;
  StartOutcome outcome = StartOutcome::kRan;
  std::function<void()> duringRun;

  void CatchEndingSignals() override {}
  StartOutcome RunAndWait(const std::string& path,
                          const std::vector<std::string>& arguments) override;
  std::optional<std::string> FindProgram(const std::string& name) override;
  std::string errorOutput;  // what went to standard error
  void WriteError(std::string_view bytes) override { errorOutput.append(bytes); }

  // The program started on a device is recorded in `deviceRuns`; starting gives
  // `deviceStartError`, and `duringRun` runs as it starts. On the fake clock (`clock`, set by
  // FakePlatform) it reads one byte a millisecond for `childReadsForMs` (-1: all the time it
  // runs), ends by itself with `childExitCode` once `childRunsForMs` have passed (-1: never),
  // and the ending signal arrives `endingSignalAfterMs` after its start (-1: never). A wait
  // moves the clock on to the first of these or its time-out, then runs `duringWait` (what
  // the program does meanwhile) unless the program has ended. `childEnded` counts EndChild.
  // `childMessages` is what it writes on its standard error, all given out at the next
  // TakeChildMessages.
  std::vector<DeviceProgram> deviceRuns;
  std::function<void()> duringWait;
  ErrorNumber deviceStartError = kNoError;
  int64_t childReadsForMs = -1;
  int64_t childRunsForMs = 0;
  int childExitCode = 0;
  int64_t endingSignalAfterMs = -1;
  bool childBytesUnknown = false;
  int childEnded = 0;
  std::string childMessages;
  FakeClock* clock = nullptr;

  ErrorNumber StartOnDevice(const DeviceProgram& program) override;
  ChildWait WaitForChild(int timeoutMs, int* exitCode) override;
  std::string TakeChildMessages() override { return std::exchange(childMessages, {}); }
  std::optional<uint64_t> ChildBytesRead() override;
  void EndChild() override;

 private:
  bool childRunning_ = false;
  int64_t childStartMs_ = 0;
};

}  // namespace tarvolin

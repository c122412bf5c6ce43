/*
 * Simulates a child program by arithmetic on the fake clock. StartOnDevice notes the start time,
 * WaitForChild moves the clock to whichever comes first of end, signal and time-out, and
 * ChildBytesRead turns elapsed time into bytes.
 */
#include "platform/fake/fake_process.h"

#include <algorithm>

namespace tarvolin {

StartOutcome FakeProcess::RunAndWait(const std::string& path,
                                     const std::vector<std::string>& arguments) {
  runs.push_back(Run{path, arguments});
  if (outcome == StartOutcome::kRan && duringRun) duringRun();
  return outcome;
}

std::optional<std::string> FakeProcess::FindProgram(const std::string& name) {
  auto found = programs.find(name);
  if (found == programs.end()) return std::nullopt;
  return found->second;
}

ErrorNumber FakeProcess::StartOnDevice(const DeviceProgram& program) {
  deviceRuns.push_back(program);
  if (deviceStartError != kNoError) return deviceStartError;
  childRunning_ = true;
  childStartMs_ = clock->now;
  if (duringRun) duringRun();
  return kNoError;
}

ChildWait FakeProcess::WaitForChild(int timeoutMs, int* exitCode) {
  // Also the answer before any start and after EndChild.
  if (!childRunning_) {
    *exitCode = childExitCode;
    return ChildWait::kEnded;
  }
  int64_t wake = clock->now + std::max(timeoutMs, 0);
  int64_t endAt = childRunsForMs < 0 ? -1 : childStartMs_ + childRunsForMs;
  int64_t signalAt = endingSignalAfterMs < 0 ? -1 : childStartMs_ + endingSignalAfterMs;
  // On a tie the child's end wins over the signal: with both 50 ms after the start, the wait gives
  // kEnded.
  if (endAt >= 0 && endAt <= wake && (signalAt < 0 || endAt <= signalAt)) {
    clock->now = std::max(clock->now, endAt);
    childRunning_ = false;
    *exitCode = childExitCode;
    return ChildWait::kEnded;
  }
  if (signalAt >= 0 && signalAt <= wake) {
    // The max keeps the clock from going back when the moment has passed. The child still runs, so
    // further waits report the signal again until it ends.
    clock->now = std::max(clock->now, signalAt);
    return ChildWait::kEndingSignal;
  }
  clock->now = wake;
  if (duringWait) duringWait();
  return ChildWait::kRunning;
}

std::optional<uint64_t> FakeProcess::ChildBytesRead() {
  if (childBytesUnknown) return std::nullopt;
  int64_t readingMs = clock->now - childStartMs_;
  if (childReadsForMs >= 0) readingMs = std::min(readingMs, childReadsForMs);
  return static_cast<uint64_t>(readingMs);
}

void FakeProcess::EndChild() {
  // A child that ended by itself is not counted.
  if (!childRunning_) return;
  ++childEnded;
  childRunning_ = false;
}

}  // namespace tarvolin

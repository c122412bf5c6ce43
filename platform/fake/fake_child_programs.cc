/*
 * Plays scripted program runs on a fake clock instead of starting processes. StartOnDevice resets
 * the progress of the run, and WaitForChild then jumps the clock from one due event to the next,
 * passing bytes through the relay filter until something ends the wait. Scripted times count from
 * the program's start, while the filter's wake time is compared with the clock as it is. Progress
 * lasts between waits, so a later wait goes on where the last one stopped.
 */
#include "platform/fake/fake_child_programs.h"

#include <algorithm>

namespace tarvolin {

StartOutcome FakeChildPrograms::RunAndWait(const std::string& path,
                                           const std::vector<std::string>& arguments,
                                           int* exitCode) {
  runs.push_back(Run{path, arguments});
  if (outcome == StartOutcome::kRan && duringRun) duringRun();
  *exitCode = outcome == StartOutcome::kRan ? runExitCode : 0;
  return outcome;
}

std::optional<std::string> FakeChildPrograms::FindProgram(const std::string& name) {
  auto found = onPath.find(name);
  if (found == onPath.end()) return std::nullopt;
  return found->second;
}

ErrorNumber FakeChildPrograms::StartOnDevice(const DeviceProgram& program) {
  deviceRuns.push_back(program);
  // A failed start is recorded too, but changes no run state and skips duringRun.
  if (deviceStartError != kNoError) return deviceStartError;
  childRunning_ = true;
  childStartMs_ = streamedUntilMs_ = clock->now;
  relay_ = program.relay;
  programSent_ = callerSent_ = 0;
  endsOnWhatItRead_ = lineClosedTold_ = false;
  if (duringRun) duringRun();
  return kNoError;
}

void FakeChildPrograms::MoveTo(int64_t atMs) {
  clock->now = std::max(clock->now, atMs);
  int64_t sendsUntil = childSendsForMs < 0 ? clock->now : childStartMs_ + childSendsForMs;
  int64_t upTo = std::min(clock->now, sendsUntil);
  // Started at 1000 with childSendsForMs 50, a move to 1080 passes 50 bytes, and later moves pass
  // none because streamedUntilMs_ stays at 1050.
  if (upTo > streamedUntilMs_ && relay_ != nullptr) {
    relay_->FromProgram(std::string(static_cast<size_t>(upTo - streamedUntilMs_), 'z'), &toCaller);
  }
  streamedUntilMs_ = std::max(streamedUntilMs_, upTo);
}

void FakeChildPrograms::Give(const std::string& bytes) {
  toProgram += bytes;
  // Searching all that was gathered finds an ending text that arrives split over two calls.
  if (!childEndsOnReading.empty() && toProgram.find(childEndsOnReading) != std::string::npos) {
    endsOnWhatItRead_ = true;
  }
}

ChildWait FakeChildPrograms::WaitForChild(int timeoutMs, int* exitCode) {
  *exitCode = childExitCode;
  if (!childRunning_) return ChildWait::kEnded;
  const int64_t deadline = clock->now + std::max(timeoutMs, 0);
  auto at = [&](int64_t afterStartMs) {
    return afterStartMs < 0 ? -1 : childStartMs_ + afterStartMs;
  };
  for (;;) {
    // Tested before the clock moves, so bytes that end the program take no extra time.
    if (endsOnWhatItRead_) {
      childRunning_ = false;
      return ChildWait::kEnded;
    }
    // What comes first: bytes sent, the filter's own time, the program's end, the ending
    // signal, the line's close; at the same time in that order.
    int64_t programAt =
        programSent_ < programSends.size() ? at(programSends[programSent_].atMs) : -1;
    int64_t callerAt = callerSent_ < callerSends.size() ? at(callerSends[callerSent_].atMs) : -1;
    int64_t wakeAt = relay_ != nullptr ? relay_->WakeAtMs() : RelayFilter::kNoWake;
    int64_t endAt = at(childRunsForMs);
    int64_t signalAt = at(endingSignalAfterMs);
    int64_t closeAt = lineClosedTold_ ? -1 : at(lineClosesAfterMs);
    int64_t next = deadline;
    for (int64_t when : {programAt, callerAt, wakeAt, endAt, signalAt, closeAt}) {
      // An overdue event counts as due now, so the clock never runs back. With the start at 1000,
      // a time-out of 100 and a send at 30, the first jump is to 1030, not 1100.
      if (when >= 0) next = std::min(next, std::max(when, clock->now));
    }
    MoveTo(next);
    int64_t now = clock->now;
    if (programAt >= 0 && programAt <= now) {
      if (relay_ != nullptr) relay_->FromProgram(programSends[programSent_].bytes, &toCaller);
      ++programSent_;
    } else if (callerAt >= 0 && callerAt <= now) {
      std::string given;
      if (relay_ != nullptr) relay_->FromCaller(callerSends[callerSent_].bytes, &given, &toCaller);
      ++callerSent_;
      Give(given);
      if (relay_ != nullptr && relay_->EndsWait()) return ChildWait::kRunning;
    } else if (wakeAt >= 0 && wakeAt <= now) {
      std::string given;
      // The filter must move its wake time on here, or this branch repeats without the clock
      // advancing.
      relay_->AtTime(now, &given);
      Give(given);
    } else if (endAt >= 0 && endAt <= now) {
      childRunning_ = false;
      return ChildWait::kEnded;
    } else if (signalAt >= 0 && signalAt <= now) {
      // Nothing marks the signal as told, so later waits report it again while the program runs;
      // the line's close is told once.
      return ChildWait::kEndingSignal;
    } else if (closeAt >= 0 && closeAt <= now) {
      lineClosedTold_ = true;
      return ChildWait::kLineClosed;
    } else {
      if (duringWait) duringWait();
      return ChildWait::kRunning;
    }
  }
}

void FakeChildPrograms::EndChild() {
  if (!childRunning_) return;
  ++childEnded;
  childRunning_ = false;
}

}  // namespace tarvolin

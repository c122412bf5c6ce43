// How a step under test ended: the program's ending (the fake process's exit) or a raised
// run-time error.
#pragma once

#include <functional>
#include <optional>

#include "common/errors.h"
#include "platform/fake/fake_process.h"

namespace tarvolin {

// The exit code the program ended with while `step` ran; -1 when the step returned.
inline int ExitCodeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const FakeExit& exit) {
    return exit.code;
  }
  return -1;
}

// The run-time error `step` raised; nullopt when it returned.
inline std::optional<RuntimeError> ErrorRaisedBy(const std::function<void()>& step) {
  try {
    step();
  } catch (const RuntimeError& error) {
    return error;
  }
  return std::nullopt;
}

// The number of the run-time error `step` raised; kNoError when it returned.
inline ErrorNumber ErrorNumberOf(const std::function<void()>& step) {
  std::optional<RuntimeError> error = ErrorRaisedBy(step);
  return error ? error->number : kNoError;
}

}  // namespace tarvolin

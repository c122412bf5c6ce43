// How a step under test ended: through the program's ending (a ProgramEnding) or a raised
// run-time error.
#pragma once

#include <functional>
#include <optional>

#include "common/ending.h"
#include "common/errors.h"

namespace tarvolin {

// The kind of ending `step` threw; nullopt when it returned.
inline std::optional<EndingKind> EndingOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const ProgramEnding& ending) {
    return ending.kind;
  }
  return std::nullopt;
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

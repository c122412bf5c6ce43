// Numbered run-time errors. A failing operation calls RaiseError, which throws a RuntimeError
// carrying the number (ErrorNumber, platform/error_number.h) and the place of the call; the
// door's traps catch it where they are armed, and everything else reaches the failure report
// (failure_report.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/error_number.h"

namespace tarvolin {

struct RuntimeError {
  ErrorNumber number = kNoError;
  // The place of the failing call, as the report's address: a code for the source file and
  // the line in it.
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// A place in the source: as a default argument, CallSite::Here() is the place of the call.
struct CallSite {
  static constexpr CallSite Here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return CallSite{file, line};
  }
  const char* file;
  int line;
};

// Never returns: throws a RuntimeError for `number`, made at the place of the call.
[[noreturn]] void RaiseError(ErrorNumber number, CallSite where = CallSite::Here());

// The fixed message of an error number; "Unprintable error" for a number without one.
std::string ErrorMessage(ErrorNumber number);

// The address written in the failure report: four upper-case hex digits, a colon, four more.
std::string FormatAddress(const RuntimeError& error);

}  // namespace tarvolin

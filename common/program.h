// The frame both programs run in: start-up, the failure report for an error nothing took,
// and the ending.
#pragma once

#include <functional>

#include "common/failure_report.h"

namespace tarvolin {

// Runs `steps` as program `program` on the installed platform: notes the console state,
// starts the console, runs the steps, and ends with exit code 0. An error that escapes the
// steps ends the program through the failure report. Running short of memory at start-up
// writes CR LF, "Out of memory", CR LF and exits with 0. Never returns.
[[noreturn]] void RunProgram(Program program, const std::function<void()>& steps);

}  // namespace tarvolin

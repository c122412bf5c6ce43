// The failure report: the line on the local console that names an error nothing took, and the
// program's ending after it.
#pragma once

#include <string>

#include "common/errors.h"

namespace tarvolin {

enum class Program { kDoor, kSetup };

// Which program is running; decides the module name and location text of the report.
void SetProgram(Program program);

// The report's line for `error`, without the CR LF before and after it.
std::string FailureReportLine(const RuntimeError& error);

// Writes CR LF, the report's line and CR LF, then ends as after a failure. Never returns.
[[noreturn]] void ReportFailure(const RuntimeError& error);

}  // namespace tarvolin

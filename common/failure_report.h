// The failure report: the line on the local console that names an error nothing took.
#pragma once

#include <string>

#include "common/errors.h"

namespace tarvolin {

// Which program is running; decides the module name and location text of the report.
enum class Program { kDoor, kSetup };

// The report's line for `error` in `program`, without the CR LF before and after it.
std::string FailureReportLine(Program program, const RuntimeError& error);

}  // namespace tarvolin

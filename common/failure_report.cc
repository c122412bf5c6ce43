/*
 * Builds the report's line from the error's message, the running program's location text and the
 * formatted address, in that order.
 */
#include "common/failure_report.h"

namespace tarvolin {

std::string FailureReportLine(Program program, const RuntimeError& error) {
  std::string line = ErrorMessage(error.number);
  if (program == Program::kDoor) {
    line += " in line No line number in module TARVOLIN at address ";
  } else {
    line += " in module TARVOSET at address ";
  }
  return line + FormatAddress(error);
}

}  // namespace tarvolin

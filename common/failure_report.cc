#include "common/failure_report.h"

#include "common/console.h"
#include "common/ending.h"

namespace tarvolin {
namespace {

Program current = Program::kDoor;

}  // namespace

void SetProgram(Program program) { current = program; }

std::string FailureReportLine(const RuntimeError& error) {
  std::string line = ErrorMessage(error.number);
  if (current == Program::kDoor) {
    line += " in line No line number in module TARVOLIN at address ";
  } else {
    line += " in module TARVOSET at address ";
  }
  return line + FormatAddress(error);
}

void ReportFailure(const RuntimeError& error) {
  WriteLineEnd();
  WriteText(FailureReportLine(error));
  WriteLineEnd();
  EndAfterFailure();
}

}  // namespace tarvolin

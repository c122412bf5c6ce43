// How a program ends before its last step: whatever ends it throws a ProgramEnding, which
// unwinds to RunProgram (program.h). On the way out the owners of open files, of the new
// TARVOLIN.CFG and of the caller line close them (each in its destructor); RunProgram then
// makes the rest of the ending: the message, the key pause or not, the terminal restored.
#pragma once

#include "common/errors.h"

namespace tarvolin {

enum class EndingKind {
  kNormal,         // the last step is done: no message, no key pause
  kSignal,         // the program has been asked to end (an ending signal): as kNormal
  kHangUp,         // the caller hung up: as kNormal; the door tells the SysOp first
  kInactivity,     // no key from the caller for the key wait's limit: as kNormal; the door
                   // tells the caller and the SysOp first
  kBreak,          // Ctrl+Break or Ctrl+C: "*Break*" at the cursor, then the key pause
  kFailureReport,  // an error nothing took: the failure report, then the key pause
};

// Not a RuntimeError, so that no trap for run-time errors takes it.
struct ProgramEnding {
  EndingKind kind = EndingKind::kNormal;
  RuntimeError error;  // kFailureReport: the error the report names
  bool told = false;   // its message ("*Break*", the report) is already on the console
};

// Ends the program by throwing ProgramEnding{kind}.
[[noreturn]] inline void EndProgram(EndingKind kind) { throw ProgramEnding{kind, {}}; }

}  // namespace tarvolin

// The frame both programs run in: start-up, the failure report for an error nothing took,
// and the ending.
#pragma once

#include <functional>

#include "common/failure_report.h"

namespace tarvolin {

// Runs `steps` as program `program` on the installed platform and returns the exit code, which
// is 0 after every ending. Notes whether standard input and output are both the console (only
// then is the key pause made), puts a terminal keyboard into raw mode, starts the console and
// the keyboard and runs the steps. A ProgramEnding (ending.h) or a run-time error that escapes
// them ends the program as its kind says (an error through the failure report), the ending
// logged in the visit log (visit_log.h) first; the function-key line is hidden, the cursor's
// shape and the terminal's mode are restored after every ending. Running short of memory at
// start-up writes CR LF, "Out of memory", CR LF and returns 0.
int RunProgram(Program program, const std::function<void()>& steps);

// For steps that own what an ending closes (the caller line, the new TARVOLIN.CFG), run inside
// the owner's scope: when an ending comes out of them, its message ("*Break*", the failure
// report) is written at once, while the owner still holds what it closes, and the ending goes
// on to RunProgram as told. So every ending writes its message, then closes, then makes the key
// pause. Returns normally when the steps do.
void TellEndingBeforeClosing(Program program, const std::function<void()>& steps);

}  // namespace tarvolin

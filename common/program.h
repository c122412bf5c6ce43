// The frame both programs run in: start-up, the failure report for an error nothing took,
// and the ending.
#pragma once

#include <functional>

#include "common/console.h"
#include "common/failure_report.h"
#include "common/keyboard.h"
#include "common/visit_log.h"
#include "platform/services.h"
#include "platform/terminal.h"

namespace tarvolin {

// What one run of a program has of its own: the local console and keyboard over the terminal
// chosen for it, and the visit log.
struct Session {
  Session(Program of, const Services& services, Terminal& over);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Program program;
  Terminal& terminal;  // the console's terminal
  Console console;
  Keyboard keyboard;
  VisitLog log;
};

// Runs `steps` as program `program` with `services` and returns the exit code, which is 0
// after every ending. `console` is the terminal the session's console and keyboard run over:
// the services' terminal, or the console beside the caller when the caller has standard input
// and output. Notes whether that terminal's input and output are both a terminal (only then is
// the key pause made), puts a terminal keyboard into raw mode, starts the session and runs the
// steps in it. A ProgramEnding (ending.h) or a run-time error that escapes them ends the
// program as its kind says (an error through the failure report), the ending logged in the
// visit log (visit_log.h) first; the function-key line is hidden, the cursor's shape and the
// terminal's mode are restored after every ending. Running short of memory at start-up writes
// CR LF, "Out of memory", CR LF and returns 0.
int RunProgram(Program program, const Services& services, Terminal& console,
               const std::function<void(Session&)>& steps);

// For steps that own what an ending closes (the caller line, the new TARVOLIN.CFG), run inside
// the owner's scope: when an ending comes out of them, its message ("*Break*", the failure
// report) is written to the session's console at once, while the owner still holds what it
// closes, and the ending goes on to RunProgram as told. So every ending writes its message,
// then closes, then makes the key pause. Returns normally when the steps do.
void TellEndingBeforeClosing(Session& session, const std::function<void()>& steps);

}  // namespace tarvolin

#include "common/program.h"

#include <exception>
#include <new>

#include "common/console.h"
#include "common/ending.h"
#include "common/errors.h"
#include "common/keyboard.h"
#include "common/visit_log.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

// The pause before the key pause takes keys, so that a key already on its way does not end
// it unread (the original's fixed busy loop).
constexpr int kKeyPauseSettleMs = 250;

// The ending an exception out of the steps stands for: a ProgramEnding as it is, a run-time
// error nothing took as its failure report, running short of memory as 7 "Out of memory"'s.
// Any other exception goes on as it is.
ProgramEnding EndingFrom(std::exception_ptr thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const ProgramEnding& ending) {
    return ending;
  } catch (const RuntimeError& error) {
    return ProgramEnding{EndingKind::kFailureReport, error};
  } catch (const std::bad_alloc&) {
    return ProgramEnding{EndingKind::kFailureReport, RuntimeError{kOutOfMemory, 0, 0}};
  }
}

// Runs the steps; how they ended. By the time this returns, every owner below it has closed
// what it held.
ProgramEnding EndingOfSteps(const std::function<void()>& steps) {
  try {
    steps();
  } catch (...) {
    return EndingFrom(std::current_exception());
  }
  return ProgramEnding{EndingKind::kNormal, {}};
}

void MakeKeyPause() {
  WriteLineEnd();
  WriteText("Hit any key to return to system");
  Sys().terminal->Flush();
  Sys().clock->SleepMs(kKeyPauseSettleMs);
  DiscardKeys();
  ReadKey();
  WriteLineEnd();
}

// The message of `ending`, where its kind has one: "*Break*" at the cursor (the keys typed so
// far dropped first), or the failure report's line on a row of its own.
void WriteEndingMessage(Program program, const ProgramEnding& ending) {
  if (ending.kind == EndingKind::kBreak) {
    DiscardKeys();
    WriteText("*Break*");
  } else if (ending.kind == EndingKind::kFailureReport) {
    WriteLineEnd();
    WriteText(FailureReportLine(program, ending.error));
    WriteLineEnd();
  }
}

// The ending after the steps: the message of its kind unless it is told already, the console
// put back, the key pause after a break or a failure report when the console is interactive.
void FinishProgram(Program program, const ProgramEnding& ending, bool interactive) {
  if (!ending.told) WriteEndingMessage(program, ending);
  ShowFunctionKeyLine(false);
  SetCursorShape(CursorShape::kNormal);
  bool pause = ending.kind == EndingKind::kBreak || ending.kind == EndingKind::kFailureReport;
  if (pause && interactive) MakeKeyPause();
}

}  // namespace

void TellEndingBeforeClosing(Program program, const std::function<void()>& steps) {
  auto told = [program](ProgramEnding ending) {
    if (!ending.told) WriteEndingMessage(program, ending);
    ending.told = true;
    return ending;
  };
  try {
    steps();
  } catch (...) {
    throw told(EndingFrom(std::current_exception()));
  }
}

int RunProgram(Program program, const std::function<void()>& steps) {
  bool interactive = false;
  try {
    interactive = Sys().terminal->InputIsTerminal() && Sys().terminal->OutputIsTerminal();
    Sys().terminal->EnterRawMode();
    StartConsole();
    StartKeyboard();
  } catch (const std::bad_alloc&) {
    Sys().terminal->Write("\r\nOut of memory\r\n");
    Sys().terminal->RestoreMode();
    return 0;
  }
  ProgramEnding ending = EndingOfSteps(steps);
  LogEnding(program, ending);
  FinishProgram(program, ending, interactive);
  Sys().terminal->RestoreMode();
  return 0;
}

}  // namespace tarvolin

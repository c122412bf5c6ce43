#include "common/program.h"

#include <exception>
#include <new>
#include <optional>

#include "common/console.h"
#include "common/ending.h"
#include "common/errors.h"
#include "common/keyboard.h"
#include "common/visit_log.h"

namespace tarvolin {
namespace {

// The pause before the key pause takes keys, so that a key already on its way does not end
// it unread.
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
ProgramEnding EndingOfSteps(Session& session, const std::function<void(Session&)>& steps) {
  try {
    steps(session);
  } catch (...) {
    return EndingFrom(std::current_exception());
  }
  return ProgramEnding{EndingKind::kNormal, {}};
}

void MakeKeyPause(Session& session, Clock& clock) {
  session.console.WriteLineEnd();
  session.console.WriteText("Hit any key to return to system");
  session.terminal.Flush();
  clock.SleepMs(kKeyPauseSettleMs);
  session.keyboard.DiscardKeys();
  session.keyboard.ReadKey();
  session.console.WriteLineEnd();
}

// The message of `ending`, where its kind has one: "*Break*" at the cursor (the keys typed so
// far dropped first), or the failure report's line on a row of its own.
void WriteEndingMessage(Session& session, const ProgramEnding& ending) {
  if (ending.kind == EndingKind::kBreak) {
    session.keyboard.DiscardKeys();
    session.console.WriteText("*Break*");
  } else if (ending.kind == EndingKind::kFailureReport) {
    session.console.WriteLineEnd();
    session.console.WriteText(FailureReportLine(session.program, ending.error));
    session.console.WriteLineEnd();
  }
}

// The ending after the steps: the message of its kind unless it is told already, the console
// put back, the key pause after a break or a failure report when the console is interactive.
void FinishProgram(Session& session, Clock& clock, const ProgramEnding& ending, bool interactive) {
  if (!ending.told) WriteEndingMessage(session, ending);
  session.console.ShowFunctionKeyLine(false);
  session.console.SetCursorShape(CursorShape::kNormal);
  bool pause = ending.kind == EndingKind::kBreak || ending.kind == EndingKind::kFailureReport;
  if (pause && interactive) MakeKeyPause(session, clock);
}

}  // namespace

Session::Session(Program of, const Services& services, Terminal& over)
    : program(of),
      terminal(over),
      console(over, services.environment),
      keyboard(over),
      log(of, services, console) {}

void TellEndingBeforeClosing(Session& session, const std::function<void()>& steps) {
  auto told = [&session](ProgramEnding ending) {
    if (!ending.told) WriteEndingMessage(session, ending);
    ending.told = true;
    return ending;
  };
  try {
    steps();
  } catch (...) {
    throw told(EndingFrom(std::current_exception()));
  }
}

int RunProgram(Program program, const Services& services, Terminal& console,
               const std::function<void(Session&)>& steps) {
  bool interactive = false;
  std::optional<Session> session;
  try {
    interactive = console.InputIsTerminal() && console.OutputIsTerminal();
    console.EnterRawMode();
    session.emplace(program, services, console);
  } catch (const std::bad_alloc&) {
    console.Write("\r\nOut of memory\r\n");
    console.RestoreMode();
    return 0;
  }
  ProgramEnding ending = EndingOfSteps(*session, steps);
  session->log.AddEnding(ending);
  FinishProgram(*session, services.clock, ending, interactive);
  console.RestoreMode();
  return 0;
}

}  // namespace tarvolin

/*
 * Lends the caller's line and the terminal to one program and takes both back before a failed
 * start is raised, since raising earlier would leave the line suspended and the terminal out of
 * raw mode.
 */
#include "door/run_command.h"

#include "common/console.h"
#include "common/errors.h"
#include "door/command_start.h"

namespace tarvolin {

std::optional<int> RunCommand(const Services& services, Session& session, const Text& commandText,
                              CallerLine& line,
                              const std::function<void(std::optional<int>)>& ended) {
  if (commandText.size() > kMaxCommandLength) RaiseError(kIllegalFunctionCall);
  CommandStart start = PlanCommand(services, commandText);

  line.SuspendLine();
  session.terminal.RestoreMode();
  StartOutcome outcome = StartOutcome::kRan;
  int exitCode = 0;
  if (start.found) {
    outcome = services.programs.RunAndWait(start.path, start.arguments, &exitCode);
  } else {
    session.console.WriteLine({"Bad command or file name"});
  }
  session.terminal.EnterRawMode();
  // outcome keeps its initial kRan when nothing was found, so ended is called then too, with
  // nullopt, but not after a failed start.
  if (ended && outcome == StartOutcome::kRan) {
    ended(start.found ? std::optional<int>(exitCode) : std::nullopt);
  }
  line.ResumeLine();

  if (outcome == StartOutcome::kNoMemory) RaiseError(kOutOfMemory);
  if (outcome == StartOutcome::kFailed) RaiseError(kIllegalFunctionCall);
  if (!start.found) return std::nullopt;
  return exitCode;
}

}  // namespace tarvolin

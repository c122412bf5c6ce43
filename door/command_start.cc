#include "door/command_start.h"

#include "platform/ascii_case.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "platform/text_pieces.h"

namespace tarvolin {
namespace {

CommandStart Interpreter(const std::string& path, const Text& commandText) {
  return CommandStart{true, path, {path, "/C", commandText}};
}

}  // namespace

CommandStart PlanCommand(const Text& commandText) {
  if (std::optional<std::string> comspec = Sys().environment->Get("COMSPEC")) {
    std::optional<std::string> found = Sys().process->FindProgram(*comspec);
    return Interpreter(found ? *found : *comspec, commandText);
  }
  HostPath commandCom = ResolveDosPath("\\COMMAND.COM", *Sys().files, *Sys().environment);
  if (commandCom.error == kNoError && Sys().files->Exists(commandCom.path)) {
    return Interpreter(commandCom.path, commandText);
  }

  std::vector<std::string> words = PiecesBetween(commandText, " ");
  if (words.empty()) return CommandStart{};
  std::optional<std::string> program = Sys().process->FindProgram(words[0]);
  if (!program) program = Sys().process->FindProgram(AsciiLower(words[0]));
  if (!program) return CommandStart{};
  CommandStart start{true, *program, words};
  start.arguments[0] = *program;
  return start;
}

}  // namespace tarvolin

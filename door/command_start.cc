#include "door/command_start.h"

#include "platform/codecs/ascii_case.h"
#include "platform/codecs/dos_path.h"

namespace tarvolin {
namespace {

// The words of `text`, as a DOS program's start-up code takes its command tail apart: split at
// blanks outside double quotes; the quotes themselves are dropped, and a quoted stretch keeps
// its blanks ("" is an empty word).
std::vector<std::string> CommandWords(const Text& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

CommandStart Interpreter(const std::string& path, const Text& commandText) {
  return CommandStart{true, path, {path, "/C", commandText}};
}

}  // namespace

CommandStart PlanCommand(const Services& services, const Text& commandText) {
  if (std::optional<std::string> comspec = services.environment.Get("COMSPEC")) {
    std::optional<std::string> found = services.programs.FindProgram(*comspec);
    return Interpreter(found ? *found : *comspec, commandText);
  }
  HostPath commandCom = ResolveDosPath("\\COMMAND.COM", services.files, services.environment);
  if (commandCom.error == kNoError && services.files.Exists(commandCom.path)) {
    return Interpreter(commandCom.path, commandText);
  }

  std::vector<std::string> words = CommandWords(commandText);
  if (words.empty()) return CommandStart{};
  std::optional<std::string> program = services.programs.FindProgram(words[0]);
  if (!program) program = services.programs.FindProgram(AsciiLower(words[0]));
  if (!program) return CommandStart{};
  CommandStart start{true, *program, words};
  start.arguments[0] = *program;
  return start;
}

}  // namespace tarvolin

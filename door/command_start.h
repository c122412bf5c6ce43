// How the door runs a command text, as the DOS command interpreter would run one command.
#pragma once

#include <string>
#include <vector>

#include "common/text.h"
#include "platform/services.h"

namespace tarvolin {

struct CommandStart {
  bool found = false;  // false: no program of the command's name ("Bad command or file name")
  std::string path;    // the program to start
  std::vector<std::string> arguments;  // its argv, argv[0] included
};

// The program to start for `commandText`, found with `services`:
// - with COMSPEC set, the interpreter it names, with the two arguments "/C" and the text;
// - else, when the current drive holds \COMMAND.COM, that, with "/C" and the text;
// - else the text's first word as a program on PATH, as written and then in lower case, with
//   the other words (split at blanks outside double quotes, the quotes dropped) as its
//   arguments. No shell is ever involved, so every other byte of the text reaches the program
//   as written.
CommandStart PlanCommand(const Services& services, const Text& commandText);

}  // namespace tarvolin

/*
 * Turns the command line into a DoorArguments in one pass and supplies the help text. Nothing is
 * raised: the first problem is kept in usageError and the scan goes on, so the options after it
 * still take effect and the caller decides what to do.
 */
#include "door/door_arguments.h"

#include <string_view>

namespace tarvolin {

DoorArguments ReadDoorArguments(const std::vector<std::string>& words) {
  DoorArguments arguments;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (!word.starts_with("--")) continue;  // the BBS's own: node, socket, ...
    // Without "=", find gives npos and the whole word is the name. "--config=a=b" splits at the
    // first "=", giving the file "a=b".
    std::string_view name = word.substr(0, word.find('='));
    Text* file = name == "--config"      ? &arguments.configFile
                 : name == "--drop-file" ? &arguments.dropFile
                                         : nullptr;
    if (file) {
      Text value;
      if (name.size() < word.size()) {
        value = Text(word.substr(name.size() + 1));
      } else if (i + 1 < words.size()) {
        // Takes the next word whatever it looks like and steps past it: "--config --help" names a
        // file "--help" and does not set help.
        value = words[++i];
      }
      // An empty file, as from "--config=", leaves the default or an earlier value in place.
      if (value.empty()) {
        if (arguments.usageError.empty()) arguments.usageError = Join({name, " needs a file"});
        continue;
      }
      *file = value;
    } else if (word == "--help") {
      arguments.help = true;
    } else if (word == "--version") {
      arguments.version = true;
    } else if (arguments.usageError.empty()) {
      arguments.usageError = Join({"unknown option ", word});
    }
  }
  return arguments;
}

Text DoorHelpText() {
  return Join({kDoorUsage,
               "\n"
               "The door for one caller's visit, started by the BBS with a drop file written.\n"
               "  --config FILE     TARVOLIN.CFG to read (default: the one in the current\n"
               "                    directory); the visit log TARVOLIN.LOG goes beside it\n"
               "  --drop-file FILE  this node's drop file, instead of the one TARVOLIN.CFG\n"
               "                    names; its kind is chosen by its name (CHAIN.TXT,\n"
               "                    DOOR.SYS, DOOR32.SYS)\n"
               "  --help            this text\n"
               "  --version         the door's version\n"
               "Arguments that do not start with \"--\" are ignored (BBS packages append their\n"
               "own). See tarvolin(1).\n"});
}

}  // namespace tarvolin

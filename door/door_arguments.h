// The door's command line: `tarvolin [--config FILE] [--drop-file FILE]`, `--help`,
// `--version`. BBS packages append arguments of their own to a door's command (a node number,
// a socket number), so every argument that does not start with "--" is ignored.
#pragma once

#include <string>
#include <vector>

#include "common/door_config.h"
#include "common/text.h"

namespace tarvolin {

// The usage line, without its line end.
inline constexpr char kDoorUsage[] =
    "Usage: tarvolin [--config FILE] [--drop-file FILE] | --help | --version";

// The exit code of a command line the door does not take.
inline constexpr int kDoorUsageExit = 2;

struct DoorArguments {
  Text configFile = kConfigFileName;  // TARVOLIN.CFG; the visit log goes beside it
  Text dropFile;                      // empty: record 1 of TARVOLIN.CFG names the drop file
  bool help = false;
  bool version = false;
  // Why the command line is not taken (an unknown option, an option without its file); empty
  // when it is. The options read before and after it are kept as given.
  Text usageError;
};

// Reads `words`, the arguments after the program's name. A FILE is the next argument or the
// text after "=" ("--config=FILE"); an empty one is a usage error. An option given twice takes
// the later value.
DoorArguments ReadDoorArguments(const std::vector<std::string>& words);

// The text --help shows, ended by a line end.
Text DoorHelpText();

}  // namespace tarvolin

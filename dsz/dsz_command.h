// The two command lines the door gives DSZ, read word by word:
//   port N speed S ha on est 0 M sz FILE   (send FILE to the caller)
//   port N speed S ha on rz FILE           (receive FILE from the caller)
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvolin {

enum class TransferDirection { kSend, kReceive };

struct DszCommand {
  int port = 0;           // N: the COM port
  int bitsPerSecond = 0;  // S: the port's speed
  TransferDirection direction = TransferDirection::kSend;
  std::string file;       // FILE: a DOS path, as the door wrote it
};

// What a command line of any other shape gets on standard error: two lines, each ending in LF.
extern const char kDszUsage[];

// The command in `words` (the arguments after the program's name): exactly one of the two
// lines above, every word as shown and in that order, N, S and M of one to nine decimal
// digits, FILE any one word, or a name in double quotes (dropped from `file`) that holds
// blanks, as one word or spread over several where the line was split at its blanks. nullopt
// for anything else.
std::optional<DszCommand> ReadDszCommand(const std::vector<std::string>& words);

}  // namespace tarvolin

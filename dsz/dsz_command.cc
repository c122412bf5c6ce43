#include "dsz/dsz_command.h"

#include "common/dsz_number.h"

namespace tarvolin {
namespace {

// FILE from words[first] to the last word: one word, or a name in double quotes, which keeps
// its blanks; spread over several words when a command interpreter split the line at its
// blanks (each blank between them taken as one). nullopt for anything else.
std::optional<std::string> FileWords(const std::vector<std::string>& words, size_t first) {
  if (first >= words.size()) return std::nullopt;
  if (!words[first].starts_with('"')) {
    if (first + 1 != words.size()) return std::nullopt;
    return words[first];
  }
  std::string joined = words[first];
  for (size_t i = first + 1; i < words.size(); ++i) joined += " " + words[i];
  if (joined.size() < 2 || !joined.ends_with('"')) return std::nullopt;
  joined = joined.substr(1, joined.size() - 2);
  if (joined.empty() || joined.find('"') != std::string::npos) return std::nullopt;
  return joined;
}

}  // namespace

const char kDszUsage[] =
    "usage: dsz port N speed S ha on est 0 M sz FILE\n"
    "       dsz port N speed S ha on rz FILE\n";

std::optional<DszCommand> ReadDszCommand(const std::vector<std::string>& words) {
  // The words both lines begin with; the places of N and S are checked as numbers.
  const std::vector<std::string> head = {"port", "", "speed", "", "ha", "on"};
  if (words.size() < head.size() + 2) return std::nullopt;
  for (size_t i = 0; i < head.size(); ++i) {
    if (!head[i].empty() && words[i] != head[i]) return std::nullopt;
  }
  std::optional<int> port = DszNumberOf(words[1]);
  std::optional<int> speed = DszNumberOf(words[3]);
  if (!port || !speed) return std::nullopt;

  DszCommand command;
  command.port = *port;
  command.bitsPerSecond = *speed;
  size_t first = 0;  // where FILE begins
  if (words[6] == "rz") {
    command.direction = TransferDirection::kReceive;
    first = 7;
  } else if (words.size() >= 11 && words[6] == "est" && words[7] == "0" && DszNumberOf(words[8]) &&
             words[9] == "sz") {
    command.direction = TransferDirection::kSend;
    first = 10;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> file = FileWords(words, first);
  if (!file) return std::nullopt;
  command.file = *file;
  return command;
}

}  // namespace tarvolin

#include "dsz/dsz_command.h"

#include <charconv>

namespace tarvolin {
namespace {

// The value of one to nine decimal digits; nullopt for anything else.
std::optional<int> Digits(const std::string& word) {
  if (word.empty() || word.size() > 9) return std::nullopt;
  unsigned value = 0;  // unsigned: no sign is taken
  const char* end = word.data() + word.size();
  auto [stop, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return static_cast<int>(value);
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
  std::optional<int> port = Digits(words[1]);
  std::optional<int> speed = Digits(words[3]);
  if (!port || !speed) return std::nullopt;

  DszCommand command;
  command.port = *port;
  command.bitsPerSecond = *speed;
  command.file = words.back();
  size_t rest = words.size() - head.size();
  if (rest == 2 && words[6] == "rz") {
    command.direction = TransferDirection::kReceive;
    return command;
  }
  if (rest == 5 && words[6] == "est" && words[7] == "0" && Digits(words[8]) && words[9] == "sz") {
    command.direction = TransferDirection::kSend;
    return command;
  }
  return std::nullopt;
}

}  // namespace tarvolin

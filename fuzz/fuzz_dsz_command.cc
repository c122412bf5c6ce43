// Fuzzes the adapter's reading of its command line (ReadDszCommand).
//
// Input: the words of the command line, separated by NUL bytes (so that a word may hold
// blanks and any other byte).
//
// Properties: an accepted line is one of the two shapes word for word, its port and speed are
// the decimal words at their places, its file is the last word and never longer than the
// input; the line written back from what was read (with the same modem speed) reads the same;
// a word more or a word less is never accepted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dsz/dsz_command.h"
#include "fuzz/property.h"

namespace tarvolin {
namespace {

bool Same(const std::optional<DszCommand>& a, const std::optional<DszCommand>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->port == b->port && a->bitsPerSecond == b->bitsPerSecond &&
                a->direction == b->direction && a->file == b->file);
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t end; (end = input.find('\0', start)) != std::string::npos; start = end + 1) {
    words.push_back(input.substr(start, end - start));
  }
  words.push_back(input.substr(start));

  std::optional<DszCommand> command = ReadDszCommand(words);
  if (command) {
    bool receive = command->direction == TransferDirection::kReceive;
    Require(words.size() == (receive ? 8u : 11u), "an accepted line has the words of its shape");
    Require(words[0] == "port" && words[2] == "speed" && words[4] == "ha" && words[5] == "on",
            "an accepted line begins with port N speed S ha on");
    Require(command->port == std::stoi(words[1]) && command->bitsPerSecond == std::stoi(words[3]),
            "the port and the speed are the decimal words after port and speed");
    Require(command->file == words.back(), "the file is the last word");
    Require(command->file.size() <= size, "the file is never longer than the input");
    std::vector<std::string> back = {"port", std::to_string(command->port), "speed",
                                     std::to_string(command->bitsPerSecond), "ha", "on"};
    if (receive) {
      back.insert(back.end(), {"rz", command->file});
    } else {
      back.insert(back.end(), {"est", "0", words[8], "sz", command->file});
    }
    Require(Same(ReadDszCommand(back), command), "the line written back reads the same");
  }
  std::vector<std::string> longer = words;
  longer.push_back("x");
  Require(!command || !ReadDszCommand(longer), "a word more is never accepted");
  if (!words.empty()) {
    std::vector<std::string> shorter(words.begin(), words.end() - 1);
    Require(!command || !ReadDszCommand(shorter), "a word less is never accepted");
  }
  return 0;
}

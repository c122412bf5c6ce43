#include "door/line_settings.h"

#include <charconv>
#include <vector>

namespace tarvolin {
namespace {

// The largest speed a LineSpec names: nine digits, as the DSZ command lines take it.
constexpr unsigned kMostSpeed = 999999999;

// The text after the colon cut at commas, blanks and tabs left out, letters upper-cased.
std::vector<Text> Fields(const Text& rest) {
  std::vector<Text> fields(1);
  for (char c : rest) {
    if (c == ',') {
      fields.emplace_back();
    } else if (c != ' ' && c != '\t') {
      fields.back() += UpperCase(std::string(1, c));
    }
  }
  return fields;
}

}  // namespace

std::optional<LineSettings> ReadLineSpec(const Text& lineSpec) {
  Text start = UpperCase(lineSpec.substr(0, 5));
  if (start != "COM1:" && start != "COM2:") return std::nullopt;
  LineSettings settings;
  settings.port = start[3] - '0';

  std::vector<Text> fields = Fields(lineSpec.substr(5));
  // The door always writes ",N,8,1" after the speed; any other framing is not a LineSpec of
  // this line, which runs at 8N1 only.
  if (fields.size() != 4 || fields[1] != "N" || fields[2] != "8" || fields[3] != "1") {
    return std::nullopt;
  }
  const Text& speed = fields[0];
  if (speed.empty()) return settings;  // 300
  unsigned value = 0;  // unsigned: no sign is taken
  const char* end = speed.data() + speed.size();
  auto [stop, error] = std::from_chars(speed.data(), end, value);
  if (error != std::errc() || stop != end || value > kMostSpeed) return std::nullopt;
  settings.speed = static_cast<int>(value);
  return settings;
}

}  // namespace tarvolin

// The value of a setting that counts seconds (TARVOLIN_IDLE_SECONDS, TARVOLIN_DSZ_IDLE_SECONDS).
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace tarvolin {

// The seconds `value` gives when it is one to five decimal digits and nothing else (no sign,
// no blank, no point) and at most `most`; nullopt for anything else.
inline std::optional<int> SecondsSettingOf(std::string_view value, int most) {
  if (value.empty() || value.size() > 5) return std::nullopt;
  int seconds = 0;
  const char* end = value.data() + value.size();
  auto [stop, error] = std::from_chars(value.data(), end, seconds);
  if (value[0] < '0' || value[0] > '9' || error != std::errc() || stop != end ||
      seconds > most) {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace tarvolin

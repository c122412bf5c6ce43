// The numbers of the DSZ command line (the port, the speeds), shared by the door that writes
// them and the adapter that reads them.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace tarvolin {

// The value of `word` when it is one to nine decimal digits and nothing else (no sign, no
// blank); nullopt for anything else.
inline std::optional<int> DszNumberOf(std::string_view word) {
  if (word.empty() || word.size() > 9) return std::nullopt;
  unsigned value = 0;  // unsigned: no sign is taken
  const char* end = word.data() + word.size();
  auto [stop, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace tarvolin

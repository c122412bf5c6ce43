// Cutting a text into pieces at separator bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

// The pieces of `text` between the bytes of `separators`, in order. Separators side by side,
// at the start or at the end make no empty pieces: "\\GAME\\\\X\\" cut at "\\/" is GAME, X.
inline std::vector<std::string> PiecesBetween(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  size_t start = text.find_first_not_of(separators);
  while (start != std::string_view::npos) {
    size_t end = text.find_first_of(separators, start);
    pieces.emplace_back(text.substr(start, end - start));  // to the end when no separator follows
    start = text.find_first_not_of(separators, end);
  }
  return pieces;
}

}  // namespace tarvolin

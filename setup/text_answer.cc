/*
 * Reads the line by its first character that is not a space: a double quote selects the quoted
 * reading, anything else the plain one.
 */
#include "setup/text_answer.h"

namespace tarvolin {

std::optional<Text> ReadTextAnswer(std::string_view line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return Text();
  if (line[start] == '"') {
    size_t close = line.find('"', start + 1);
    if (close == std::string_view::npos) return Text(line.substr(start + 1));
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return Text(line.substr(start + 1, close - start - 1));
  }
  std::string_view answer = line.substr(start);
  if (answer.find(',') != std::string_view::npos) return std::nullopt;
  // `answer` begins with a non-blank, so find_last_not_of has one to find and the length is at
  // least 1.
  return Text(answer.substr(0, answer.find_last_not_of(' ') + 1));
}

}  // namespace tarvolin

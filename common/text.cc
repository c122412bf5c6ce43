#include "common/text.h"

#include "common/errors.h"

namespace tarvolin {

Text Join(std::initializer_list<std::string_view> parts) {
  Text joined;
  for (std::string_view part : parts) Append(joined, part);
  return joined;
}

void Append(Text& text, std::string_view more) {
  if (text.size() + more.size() > kMaxTextLength) RaiseError(5);
  text.append(more);
}

Text UpperCase(std::string_view text) {
  Text upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace tarvolin

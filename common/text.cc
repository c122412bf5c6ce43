/*
 * Builds texts under one length limit and makes foreign bytes printable. Join adds its parts
 * through Append, so the limit is checked in one place.
 */
#include "common/text.h"

#include "common/errors.h"
#include "platform/codecs/ascii_case.h"

namespace tarvolin {

Text Join(std::initializer_list<std::string_view> parts) {
  Text joined;
  for (std::string_view part : parts) Append(joined, part);
  return joined;
}

void Append(Text& text, std::string_view more) {
  // Checked before appending, so text is unchanged when this raises.
  if (text.size() + more.size() > kMaxTextLength) RaiseError(kIllegalFunctionCall);
  text.append(more);
}

Text UpperCase(std::string_view text) { return AsciiUpper(text); }

Text Escaped(std::string_view outside, std::string_view alsoEscaped) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text escaped;
  escaped.reserve(outside.size());
  for (char c : outside) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' &&
        alsoEscaped.find(c) == std::string_view::npos) {
      escaped += c;
    } else {
      escaped += "\\x";
      // The high half comes first: 1Bh becomes \x1B, the backslash \x5C.
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    }
  }
  return escaped;
}

}  // namespace tarvolin

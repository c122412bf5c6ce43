/*
 * Joins, extends and upper-cases texts; Join builds on Append, so one length check serves both.
 */
#include "common/text.h"

#include "common/errors.h"
#include "platform/ascii_case.h"

namespace tarvolin {

Text Join(std::initializer_list<std::string_view> parts) {
  Text joined;
  for (std::string_view part : parts) Append(joined, part);
  return joined;
}

void Append(Text& text, std::string_view more) {
  // Tested before appending, so a refused call leaves `text` unchanged.
  if (text.size() + more.size() > kMaxTextLength) RaiseError(kIllegalFunctionCall);
  text.append(more);
}

Text UpperCase(std::string_view text) { return AsciiUpper(text); }

}  // namespace tarvolin

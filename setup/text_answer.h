// Reading an accepted answer line as one text answer.
#pragma once

#include <optional>
#include <string_view>

#include "common/text.h"

namespace tarvolin {

// The text answer the line makes. Leading blanks are skipped; an empty or all-blank line gives
// the empty text. A line that starts (after blanks) with a double quote gives what follows it
// up to the next double quote or the end of the line, blanks and commas kept; after a closing
// quote only blanks may follow. Otherwise the answer runs to the end of the line with its
// trailing blanks removed. Blanks are spaces (20h). nullopt when the line holds more than one
// answer: a comma outside quotes, or anything but blanks after the closing quote.
std::optional<Text> ReadTextAnswer(std::string_view line);

}  // namespace tarvolin

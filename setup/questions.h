// The set-up program's questions: a prompt, an answer line typed at the console, and the
// answer read from it, asked again until the line makes one acceptable answer.
#pragma once

#include <limits>
#include <string_view>

#include "common/console.h"
#include "common/keyboard.h"
#include "common/text.h"

namespace tarvolin {

// Writes the prompt and "? " at the cursor of `console`, reads an answer line from
// `keyboard` and ends the row. A line
// that makes one text answer (text_answer.h) gives it; an empty line gives the empty text.
// Otherwise an empty row and "Redo from start" follow on rows of their own and the question
// is asked again. Raises what reading the answer line raises (62 at the end of a redirected
// standard input); a break ends the program.
Text AskText(Console& console, Keyboard& keyboard, std::string_view prompt);

// The same for a number answer (number_answer.h); an empty line gives 0. A line that is not
// one number gets the empty row and "Redo from start"; a number out of range gets the empty
// row, "Overflow" or "Type mismatch", and "Redo from start"; then the question is asked
// again. A value above `largest` is out of range like one beyond single precision: "Overflow".
float AskNumber(Console& console, Keyboard& keyboard, std::string_view prompt,
                float largest = std::numeric_limits<float>::max());

}  // namespace tarvolin

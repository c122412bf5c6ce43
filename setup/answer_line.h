// The answer line: one answer typed and edited at the console, from the cursor on.
#pragma once

#include "common/text.h"

namespace tarvolin {

// Reads one answer line from the keyboard, shown from the cursor on, and returns it when
// Enter accepts it; the cursor is then after the last character of the line. Ctrl+C or
// Ctrl+Break ends the program through the break ending ("*Break*" after the line). The end of
// a redirected standard input raises 62 "Input past end of file".
Text ReadAnswerLine();

}  // namespace tarvolin

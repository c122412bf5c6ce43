// The answer line: one answer typed and edited at the console, from the cursor on.
#pragma once

#include "common/console.h"
#include "common/keyboard.h"
#include "common/text.h"

namespace tarvolin {

// Reads one answer line from `keyboard`, shown on `console` from the cursor on, and returns it when
// Enter accepts it; the cursor is then after the last character of the line. Ctrl+C or
// Ctrl+Break ends the program through the break ending ("*Break*" after the line). The end of
// a redirected standard input raises 62 "Input past end of file".
//
// The line starts empty, in overwrite mode (underline cursor; insert mode has a block one),
// and is edited by the keys of answer_editor.h, up to 255 characters; keys typed ahead at a
// terminal are taken in groups of up to 16 with one redraw each, the bytes of a redirected
// input one at a time. A long line continues on the next rows
// (the window scrolls when it must); characters shown after a shortened line are blanked.
// When standard output is redirected nothing is drawn while the line is edited: the line is
// written once, when it ends.
Text ReadAnswerLine(Console& console, Keyboard& keyboard);

}  // namespace tarvolin

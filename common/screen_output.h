// How the console's screen reaches standard output.
//
// On a terminal (VT100 and its descendants) only these sequences are used:
//   Esc [ H Esc [ 2 J        clear the screen, cursor to the top left
//   Esc [ row ; column H     move the cursor (from 1)
//   CR LF                    cursor to the start of the next row; at the bottom of the
//                            scrolling region the terminal scrolls it, as the screen model does
//   LF                       at the bottom of the scrolling region: scroll it up by one row
//   Esc [ 1 ; bottom r       the scrolling region: rows 1 to `bottom` (the function-key line
//                            stays below it); Esc [ r gives the whole screen back. Both put the
//                            cursor at the top left, so a cursor move follows them
//   Esc [ n SP q             cursor shape (DECSCUSR): 4 underline, 2 block, 0 the terminal's
//                            normal one
//   Esc [ ? n c              the same on the Linux console (TERM=linux): 2 underline, 6 block,
//                            0 normal
// Bytes below 20h and 7Fh would act as commands on a terminal; they are shown as "?" there.
// Redirected output gets the bytes as written and CR LF for each line end, and none of the
// sequences above.
#pragma once

#include <string_view>

#include "platform/terminal.h"

namespace tarvolin {

enum class CursorShape { kNormal, kUnderline, kBlock };

// Writes the screen's changes to `terminal`, which outlives it.
class ScreenOutput {
 public:
  ScreenOutput(Terminal& terminal, bool redirected, bool linuxConsole)
      : terminal_(terminal), redirected_(redirected), linuxConsole_(linuxConsole) {}

  void Clear() const;
  // One byte written at the cursor.
  void Character(unsigned char byte) const;
  void LineEnd() const;
  void MoveCursor(int row, int column) const;
  void Bell() const;
  // Bytes written into one row from (row, column) on, in one write; the cursor is left after
  // them, so a cursor move follows. Nothing when redirected.
  void Draw(int row, int column, std::string_view bytes) const;
  // Scrolls the rows from the top to `bottomRow` up by `count`; the cursor is left on
  // `bottomRow`. Nothing when redirected.
  void ScrollUp(int bottomRow, int count) const;
  // Confines scrolling to the rows from the top to `bottomRow`; ResetScrollRegion gives it
  // the whole screen again. Both leave the cursor at the top left. Nothing when redirected.
  void SetScrollRegion(int bottomRow) const;
  void ResetScrollRegion() const;
  void SetCursorShape(CursorShape shape) const;

 private:
  Terminal& terminal_;
  bool redirected_;
  bool linuxConsole_;  // the terminal is the Linux console, with its own cursor shapes
};

}  // namespace tarvolin

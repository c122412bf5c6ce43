// How the console's screen reaches standard output.
//
// On a terminal (VT100 and its descendants) only these sequences are used:
//   Esc [ H Esc [ 2 J        clear the screen, cursor to the top left
//   Esc [ row ; column H     move the cursor (from 1)
//   CR LF                    cursor to the start of the next row; at the bottom the terminal
//                            scrolls, as the screen model does
// Bytes below 20h and 7Fh would act as commands on a terminal; they are shown as "?" there.
// Redirected output gets the bytes as written and CR LF for each line end.
#pragma once

#include <string_view>

namespace tarvolin {

struct ScreenOutput {
  bool redirected = false;
  void Clear() const;
  // One byte written at the cursor.
  void Character(unsigned char byte) const;
  void LineEnd() const;
  void MoveCursor(int row, int column) const;
  void Bell() const;
};

}  // namespace tarvolin

// The local console: a text screen with a cursor, written by both programs.
//
// A character written in the last column moves the cursor to the start of the next row; a line
// end moves it to the start of the next row; the window scrolls up when the cursor would leave
// its bottom. A line is a run of items and a line end; before each item that is longer than the
// room left on the row, the row is ended first unless the cursor is in the first column.
//
// On a terminal the screen is drawn with a few VT100 sequences (screen_output.h); when standard
// output is redirected it gets the bytes written and CR LF for every line end, nothing for a
// clear. The model is the same in both cases: tests read it through CurrentScreen().
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen_output.h"
#include "common/text.h"
#include "platform/environment.h"
#include "platform/terminal.h"

namespace tarvolin {

struct Screen {
  int rows = 25;
  int columns = 80;
  int row = 0;  // the cursor, from 0
  int column = 0;
  std::vector<std::string> cells;  // one string of `columns` bytes per row
  bool redirected = false;         // standard output is not a terminal
  // The rows text is written and scrolled in, from the top: all of them, or all but the
  // bottom one while the function-key line shows there.
  int windowRows = 25;
  bool keyLineShown = false;
};

// The console of one run over `terminal` (which outlives it): the screen model and what
// reaches the terminal of it.
class Console {
 public:
  // Takes the screen's size from the terminal (80x25 when it cannot be learnt) and chooses the
  // terminal or the redirected output; TERM=linux in `environment` is the Linux console, with
  // cursor shapes of its own.
  Console(Terminal& terminal, Environment& environment);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void ClearScreen();
  // Writes one line: the items by the wrap rule, then a line end.
  void WriteLine(std::initializer_list<std::string_view> items);
  // Writes one line on a row of its own: a line end first when the cursor is not at the start
  // of a row, then as WriteLine.
  void WriteLineOnItsOwnRow(std::initializer_list<std::string_view> items);
  // Writes one item by the wrap rule, with no line end.
  void WriteItem(std::string_view item);
  // Writes a text at the cursor, as it stands (no wrap rule).
  void WriteText(std::string_view text);
  // Moves the cursor to the start of the next row (CR LF when redirected).
  void WriteLineEnd();
  // Sounds the bell: BEL (07h) to standard output; the screen does not change.
  void Bell();
  // Moves the cursor; rows and columns from 0, kept inside the screen's window.
  void MoveCursor(int row, int column);

  // Writes `text` into the cells from (row, column) on, continuing at the start of the next
  // row, shown as WriteText shows bytes. Nothing scrolls and the cursor stays where it is;
  // cells above the window (negative rows) or below it are left out.
  void DrawText(int row, int column, std::string_view text);
  // Scrolls the window up by `count` rows: its top rows are lost, blank ones come in at its
  // bottom, and the cursor moves up with the text (to the top row at most).
  void ScrollWindowUp(int count);
  // Shows or hides the function-key line, a row of labels for F1 to F10 on the bottom row
  // (hidden at start; it stays across ClearScreen). Showing takes the bottom row from the
  // window, which first scrolls up by one when that row holds text or the cursor; hiding
  // blanks the row and gives it back. Every ending of the program hides it. Returns how many
  // rows the window's text moved up (0 or 1). Does nothing on a redirected output or a one-row
  // screen.
  int ShowFunctionKeyLine(bool shown);
  // The cursor's shape: an underline, a block, or the terminal's normal one, which every
  // ending of the program puts back. Nothing on a redirected output.
  void SetCursorShape(CursorShape shape);

  const Screen& CurrentScreen() const { return screen_; }
  // The text of a row with its trailing blanks removed.
  std::string ScreenRow(int row) const;

 private:
  std::string& RowCells(int row);
  std::string BlankRow() const;
  void BlankCells();
  void ScrollCells();
  void NextRow();
  std::string KeyLineText() const;
  void DrawKeyLine();
  void PutCharacter(unsigned char byte);

  Screen screen_;
  ScreenOutput output_;
  CursorShape cursorShape_ = CursorShape::kNormal;
};

// A number item: a blank or "-", the digits (at most seven significant, no point for a whole
// number of up to seven digits), and one blank.
Text NumberItem(float value);

}  // namespace tarvolin

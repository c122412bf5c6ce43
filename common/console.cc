/*
 * Keeps a text screen in memory and sends the matching output through output_. Written text goes
 * down to PutCharacter, which stores a byte, sends it and lets NextRow wrap or scroll the model;
 * DrawText and the key line set cells directly and then put the terminal's cursor back. Text
 * scrolls in the top windowRows rows, which leave out the bottom row while the function-key line
 * is shown. The model and the output are changed by separate calls, so a change to one needs its
 * counterpart in the other. NumberItem stands apart and only formats a number.
 */
#include "common/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/screen_output.h"

namespace tarvolin {
namespace {

// The output of a screen on `terminal`: redirected when standard output is not a terminal.
ScreenOutput OutputOn(Terminal& terminal, Environment& environment) {
  return ScreenOutput(terminal, !terminal.OutputIsTerminal(), environment.Get("TERM") == "linux");
}

}  // namespace

Console::Console(Terminal& terminal, Environment& environment)
    : output_(OutputOn(terminal, environment)) {
  screen_.redirected = !terminal.OutputIsTerminal();
  int rows = 0;
  int columns = 0;
  // Size fills local variables, so when it fails the defaults of 25 rows and 80 columns stay in
  // force.
  if (!screen_.redirected && terminal.Size(&rows, &columns)) {
    screen_.rows = rows;
    screen_.columns = columns;
  }
  // Must follow the size, and BlankCells must come after both, since it builds the rows from them.
  screen_.windowRows = screen_.rows;
  BlankCells();
}

// The cells of a row; `row` is inside the screen.
std::string& Console::RowCells(int row) { return screen_.cells[static_cast<size_t>(row)]; }

std::string Console::BlankRow() const {
  return std::string(static_cast<size_t>(screen_.columns), ' ');
}

void Console::BlankCells() { screen_.cells.assign(static_cast<size_t>(screen_.rows), BlankRow()); }

// Drops the window's top row and brings in a blank one at its bottom (model only).
void Console::ScrollCells() {
  // With 25 rows and the key line shown, windowRows is 24. The erase moves the key line from index
  // 24 to 23, and the blank row inserted at 23 pushes it back to 24, so only the window scrolls.
  screen_.cells.erase(screen_.cells.begin());
  screen_.cells.insert(screen_.cells.begin() + (screen_.windowRows - 1), BlankRow());
}

// Cursor to the start of the next row, scrolling the window at the bottom.
void Console::NextRow() {
  screen_.column = 0;
  // At the window's bottom the row number stays and the text moves instead. This changes the model
  // only; the caller sends the line end.
  if (screen_.row + 1 < screen_.windowRows) {
    ++screen_.row;
    return;
  }
  ScrollCells();
}

// The function-key line: "F1" to "F10", evenly spaced over the row, as many as fit.
std::string Console::KeyLineText() const {
  std::string text = BlankRow();
  // At 80 columns the labels stand 8 apart, with F10 at column 72. The minimum of 4 keeps a blank
  // after a label: at 30 columns F8 at 28 is the last that fits, as F9 would start at 32.
  int spacing = std::max(4, screen_.columns / 10);
  for (int key = 1; key <= 10; ++key) {
    std::string label = "F" + std::to_string(key);
    int at = (key - 1) * spacing;
    if (at + static_cast<int>(label.size()) > screen_.columns) break;
    text.replace(static_cast<size_t>(at), label.size(), label);
  }
  return text;
}

void Console::DrawKeyLine() {
  int bottom = screen_.rows - 1;
  RowCells(bottom) = KeyLineText();
  output_.Draw(bottom, 0, RowCells(bottom));
  // The drawing was away from the cursor, so the terminal's cursor is put back where the model has
  // it.
  output_.MoveCursor(screen_.row, screen_.column);
}

void Console::PutCharacter(unsigned char byte) {
  if (screen_.cells.empty()) BlankCells();
  RowCells(screen_.row)[static_cast<size_t>(screen_.column)] = static_cast<char>(byte);
  output_.Character(byte);
  // The wrap happens as soon as the last column is filled, so between calls the column is always a
  // valid index into the row.
  if (++screen_.column == screen_.columns) {
    NextRow();
    // A terminal is moved along with the model. Redirected output gets no CR LF here, because a
    // wrap is not part of the text written.
    if (!screen_.redirected) output_.LineEnd();
  }
}

void Console::ClearScreen() {
  BlankCells();
  screen_.row = 0;
  screen_.column = 0;
  output_.Clear();
  // Blanking took the key line's cells too, so they are filled and drawn again.
  if (screen_.keyLineShown) DrawKeyLine();
}

void Console::WriteItem(std::string_view item) {
  // An item that fits the room exactly stays on the row. One longer than a whole row also starts
  // at the first column and is then wrapped by PutCharacter.
  if (static_cast<int>(item.size()) > screen_.columns - screen_.column && screen_.column != 0) {
    WriteLineEnd();
  }
  WriteText(item);
}

void Console::WriteLine(std::initializer_list<std::string_view> items) {
  for (std::string_view item : items) WriteItem(item);
  WriteLineEnd();
}

void Console::WriteLineOnItsOwnRow(std::initializer_list<std::string_view> items) {
  if (screen_.column != 0) WriteLineEnd();
  WriteLine(items);
}

void Console::WriteText(std::string_view text) {
  for (char c : text) PutCharacter(static_cast<unsigned char>(c));
}

void Console::WriteLineEnd() {
  if (screen_.cells.empty()) BlankCells();
  NextRow();
  output_.LineEnd();
}

void Console::Bell() { output_.Bell(); }

void Console::MoveCursor(int row, int column) {
  // The limit is the window, not the screen, so the cursor cannot enter the key line's row.
  screen_.row = std::clamp(row, 0, screen_.windowRows - 1);
  screen_.column = std::clamp(column, 0, screen_.columns - 1);
  output_.MoveCursor(screen_.row, screen_.column);
}

void Console::DrawText(int row, int column, std::string_view text) {
  if (screen_.cells.empty()) BlankCells();
  size_t done = 0;
  while (done < text.size()) {
    // The position is counted in cells from the start of `row`. Five bytes at column 78 of an
    // 80-column screen give a run of 2, then linear is 80, which is column 0 of the next row, for
    // the other 3. The column must not be negative.
    int linear = column + static_cast<int>(done);
    int atRow = row + linear / screen_.columns;
    int atColumn = linear % screen_.columns;
    size_t run = std::min(text.size() - done, static_cast<size_t>(screen_.columns - atColumn));
    if (atRow >= screen_.windowRows) break;
    // Rows above the window are skipped but still counted in `done`: with row -1 and column 0,
    // byte 80 of the text lands at the start of row 0.
    if (atRow >= 0) {
      std::string_view part = text.substr(done, run);
      RowCells(atRow).replace(static_cast<size_t>(atColumn), run, part);
      output_.Draw(atRow, atColumn, part);
    }
    done += run;
  }
  output_.MoveCursor(screen_.row, screen_.column);
}

void Console::ScrollWindowUp(int count) {
  if (screen_.cells.empty()) BlankCells();
  count = std::min(count, screen_.windowRows);
  if (count <= 0) return;
  for (int i = 0; i < count; ++i) ScrollCells();
  screen_.row = std::max(0, screen_.row - count);
  output_.ScrollUp(screen_.windowRows - 1, count);
  output_.MoveCursor(screen_.row, screen_.column);
}

int Console::ShowFunctionKeyLine(bool shown) {
  if (screen_.redirected || screen_.rows < 2 || shown == screen_.keyLineShown) return 0;
  if (screen_.cells.empty()) BlankCells();
  int bottom = screen_.rows - 1;
  // The window takes the bottom row back before that row is blanked and the cursor restored.
  if (!shown) {
    screen_.keyLineShown = false;
    screen_.windowRows = screen_.rows;
    RowCells(bottom) = BlankRow();
    output_.ResetScrollRegion();
    output_.Draw(bottom, 0, RowCells(bottom));
    output_.MoveCursor(screen_.row, screen_.column);
    return 0;
  }
  int moved = 0;
  // The scroll must come while the window still has all its rows. It then carries the bottom row's
  // text and the cursor up by one, out of the row the labels are about to take.
  if (screen_.row == bottom || RowCells(bottom).find_first_not_of(' ') != std::string::npos) {
    ScrollWindowUp(1);
    moved = 1;
  }
  screen_.keyLineShown = true;
  screen_.windowRows = screen_.rows - 1;
  // The argument is the last row of the region, counted from 0: 23 on a 25-row screen. Setting a
  // scroll region homes a VT100's cursor; DrawKeyLine puts it back.
  output_.SetScrollRegion(screen_.windowRows - 1);
  DrawKeyLine();
  return moved;
}

void Console::SetCursorShape(CursorShape shape) {
  if (screen_.redirected || shape == cursorShape_) return;
  cursorShape_ = shape;
  output_.SetCursorShape(shape);
}

std::string Console::ScreenRow(int row) const {
  if (screen_.cells.empty()) return "";
  // A row outside the screen (a negative one too) is refused by at().
  std::string text = screen_.cells.at(static_cast<size_t>(row));
  // For a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Text NumberItem(float value) {
  Text digits;
  char buffer[32];
  double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == std::floor(magnitude) && magnitude < 1e7) {
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    digits = buffer;
  } else {
    // Seven significant digits; a fraction has no leading zero, a large or tiny value an
    // exponent of two digits or more: .5, 2.5, 1.677722E+07, 1E-08. %G itself turns to an
    // exponent from 1E+07 up and below 1E-04.
    std::snprintf(buffer, sizeof buffer, "%.7G", magnitude);
    std::string text = buffer;
    if (text.find('E') != std::string::npos) {
      std::snprintf(buffer, sizeof buffer, "%.6E", magnitude);
      text = buffer;
      size_t e = text.find('E');
      std::string mantissa = text.substr(0, e);
      std::string power = text.substr(e);
      // The point stops the erasing: "1.000000" becomes "1." and then "1", which gives 1E+07.
      mantissa.erase(mantissa.find_last_not_of('0') + 1);
      if (mantissa.back() == '.') mantissa.pop_back();
      text = mantissa + power;
    } else {
      // Zeros are dropped only after a point. 1000000.5 is printed as "1000000" at seven digits,
      // and those zeros belong to the number.
      if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
      }
      if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    }
    digits = text;
  }
  // The digits come from the magnitude, so the sign is added here. Negative zero is not below 0
  // and gets the blank.
  return (value < 0 ? "-" : " ") + digits + " ";
}

}  // namespace tarvolin

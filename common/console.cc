#include "common/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/screen_output.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

Screen screen;
ScreenOutput output;
CursorShape cursorShape = CursorShape::kNormal;

// The cells of a row; `row` is inside the screen.
std::string& RowCells(int row) { return screen.cells[static_cast<size_t>(row)]; }

std::string BlankRow() { return std::string(static_cast<size_t>(screen.columns), ' '); }

void BlankCells() { screen.cells.assign(static_cast<size_t>(screen.rows), BlankRow()); }

// Drops the window's top row and brings in a blank one at its bottom (model only).
void ScrollCells() {
  screen.cells.erase(screen.cells.begin());
  screen.cells.insert(screen.cells.begin() + (screen.windowRows - 1), BlankRow());
}

// Cursor to the start of the next row, scrolling the window at the bottom.
void NextRow() {
  screen.column = 0;
  if (screen.row + 1 < screen.windowRows) {
    ++screen.row;
    return;
  }
  ScrollCells();
}

// The function-key line: "F1" to "F10", evenly spaced over the row, as many as fit.
std::string KeyLineText() {
  std::string text = BlankRow();
  int spacing = std::max(4, screen.columns / 10);
  for (int key = 1; key <= 10; ++key) {
    std::string label = "F" + std::to_string(key);
    int at = (key - 1) * spacing;
    if (at + static_cast<int>(label.size()) > screen.columns) break;
    text.replace(static_cast<size_t>(at), label.size(), label);
  }
  return text;
}

void DrawKeyLine() {
  int bottom = screen.rows - 1;
  RowCells(bottom) = KeyLineText();
  output.Draw(bottom, 0, RowCells(bottom));
  output.MoveCursor(screen.row, screen.column);
}

void PutCharacter(unsigned char byte) {
  if (screen.cells.empty()) BlankCells();
  RowCells(screen.row)[static_cast<size_t>(screen.column)] = static_cast<char>(byte);
  output.Character(byte);
  if (++screen.column == screen.columns) {
    NextRow();
    if (!output.redirected) output.LineEnd();
  }
}

}  // namespace

void StartConsole() {
  cursorShape = CursorShape::kNormal;
  screen = Screen();
  screen.redirected = !Sys().terminal->OutputIsTerminal();
  int rows = 0;
  int columns = 0;
  if (!screen.redirected && Sys().terminal->Size(&rows, &columns)) {
    screen.rows = rows;
    screen.columns = columns;
  }
  screen.windowRows = screen.rows;
  output.redirected = screen.redirected;
  output.linuxConsole = Sys().environment && Sys().environment->Get("TERM") == "linux";
  BlankCells();
}

void ClearScreen() {
  BlankCells();
  screen.row = 0;
  screen.column = 0;
  output.Clear();
  if (screen.keyLineShown) DrawKeyLine();
}

void WriteItem(std::string_view item) {
  if (static_cast<int>(item.size()) > screen.columns - screen.column && screen.column != 0) {
    WriteLineEnd();
  }
  WriteText(item);
}

void WriteLine(std::initializer_list<std::string_view> items) {
  for (std::string_view item : items) WriteItem(item);
  WriteLineEnd();
}

void WriteText(std::string_view text) {
  for (char c : text) PutCharacter(static_cast<unsigned char>(c));
}

void WriteLineEnd() {
  if (screen.cells.empty()) BlankCells();
  NextRow();
  output.LineEnd();
}

void Bell() { output.Bell(); }

void MoveCursor(int row, int column) {
  screen.row = std::clamp(row, 0, screen.windowRows - 1);
  screen.column = std::clamp(column, 0, screen.columns - 1);
  output.MoveCursor(screen.row, screen.column);
}

void DrawText(int row, int column, std::string_view text) {
  if (screen.cells.empty()) BlankCells();
  size_t done = 0;
  while (done < text.size()) {
    int linear = column + static_cast<int>(done);
    int atRow = row + linear / screen.columns;
    int atColumn = linear % screen.columns;
    size_t run = std::min(text.size() - done, static_cast<size_t>(screen.columns - atColumn));
    if (atRow >= screen.windowRows) break;
    if (atRow >= 0) {
      std::string_view part = text.substr(done, run);
      RowCells(atRow).replace(static_cast<size_t>(atColumn), run, part);
      output.Draw(atRow, atColumn, part);
    }
    done += run;
  }
  output.MoveCursor(screen.row, screen.column);
}

void ScrollWindowUp(int count) {
  if (screen.cells.empty()) BlankCells();
  count = std::min(count, screen.windowRows);
  if (count <= 0) return;
  for (int i = 0; i < count; ++i) ScrollCells();
  screen.row = std::max(0, screen.row - count);
  output.ScrollUp(screen.windowRows - 1, count);
  output.MoveCursor(screen.row, screen.column);
}

int ShowFunctionKeyLine(bool shown) {
  if (screen.redirected || screen.rows < 2 || shown == screen.keyLineShown) return 0;
  if (screen.cells.empty()) BlankCells();
  int bottom = screen.rows - 1;
  if (!shown) {
    screen.keyLineShown = false;
    screen.windowRows = screen.rows;
    RowCells(bottom) = BlankRow();
    output.ResetScrollRegion();
    output.Draw(bottom, 0, RowCells(bottom));
    output.MoveCursor(screen.row, screen.column);
    return 0;
  }
  int moved = 0;
  if (screen.row == bottom || RowCells(bottom).find_first_not_of(' ') != std::string::npos) {
    ScrollWindowUp(1);
    moved = 1;
  }
  screen.keyLineShown = true;
  screen.windowRows = screen.rows - 1;
  output.SetScrollRegion(screen.windowRows - 1);
  DrawKeyLine();
  return moved;
}

void SetCursorShape(CursorShape shape) {
  if (screen.redirected || shape == cursorShape) return;
  cursorShape = shape;
  output.SetCursorShape(shape);
}

const Screen& CurrentScreen() { return screen; }

std::string ScreenRow(int row) {
  if (screen.cells.empty()) return "";
  // A row outside the screen (a negative one too) is refused by at().
  std::string text = screen.cells.at(static_cast<size_t>(row));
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
      mantissa.erase(mantissa.find_last_not_of('0') + 1);
      if (mantissa.back() == '.') mantissa.pop_back();
      text = mantissa + power;
    } else {
      if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
      }
      if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    }
    digits = text;
  }
  return (value < 0 ? "-" : " ") + digits + " ";
}

}  // namespace tarvolin

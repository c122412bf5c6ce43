#include "common/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/platform.h"
#include "platform/screen_output.h"

namespace tarvolin {
namespace {

Screen screen;
ScreenOutput output;

void BlankCells() { screen.cells.assign(screen.rows, std::string(screen.columns, ' ')); }

// Cursor to the start of the next row, scrolling the window at the bottom.
void NextRow() {
  screen.column = 0;
  if (screen.row + 1 < screen.rows) {
    ++screen.row;
    return;
  }
  screen.cells.erase(screen.cells.begin());
  screen.cells.push_back(std::string(screen.columns, ' '));
}

void PutCharacter(unsigned char byte) {
  if (screen.cells.empty()) BlankCells();
  screen.cells[screen.row][screen.column] = static_cast<char>(byte);
  output.Character(byte);
  if (++screen.column == screen.columns) {
    NextRow();
    if (!output.redirected) output.LineEnd();
  }
}

}  // namespace

void StartConsole() {
  screen = Screen();
  screen.redirected = !Sys().terminal->OutputIsTerminal();
  int rows = 0;
  int columns = 0;
  if (!screen.redirected && Sys().terminal->Size(&rows, &columns)) {
    screen.rows = rows;
    screen.columns = columns;
  }
  output.redirected = screen.redirected;
  BlankCells();
}

void ClearScreen() {
  BlankCells();
  screen.row = 0;
  screen.column = 0;
  output.Clear();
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
  screen.row = std::clamp(row, 0, screen.rows - 1);
  screen.column = std::clamp(column, 0, screen.columns - 1);
  output.MoveCursor(screen.row, screen.column);
}

const Screen& CurrentScreen() { return screen; }

std::string ScreenRow(int row) {
  if (screen.cells.empty()) return "";
  std::string text = screen.cells.at(row);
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
    // exponent of two digits or more: .5, 2.5, 1.677722E+07, 1E-08.
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    std::snprintf(buffer, sizeof buffer, "%.7G", magnitude);
    std::string text = buffer;
    if (exponent >= 7 || exponent < -7 || text.find('E') != std::string::npos) {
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

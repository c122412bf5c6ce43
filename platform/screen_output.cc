/*
 * Turns screen operations into bytes for the terminal service's Write; when output is redirected,
 * clearing and cursor moves send nothing and control bytes pass unchanged.
 */
#include "platform/screen_output.h"

#include <string>

#include "platform/platform.h"

namespace tarvolin {

void ScreenOutput::Clear() const {
  if (!redirected) Sys().terminal->Write("\x1b[H\x1b[2J");
}

void ScreenOutput::Character(unsigned char byte) const {
  if (!redirected && (byte < 0x20 || byte == 0x7F)) byte = '?';
  char c = static_cast<char>(byte);
  Sys().terminal->Write(std::string_view(&c, 1));
}

void ScreenOutput::LineEnd() const { Sys().terminal->Write("\r\n"); }

void ScreenOutput::MoveCursor(int row, int column) const {
  if (redirected) return;
  // Callers count from 0, the sequence from 1: row 0, column 4 gives Esc [1;5H.
  Sys().terminal->Write("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) +
                        "H");
}

void ScreenOutput::Bell() const { Sys().terminal->Write("\a"); }

}  // namespace tarvolin

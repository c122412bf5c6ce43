/*
 * Turns changes of the console's screen into terminal sequences, or plain bytes when output is
 * redirected. No cursor position is kept here, so a call that moves the cursor as a side effect
 * leaves it to the caller to place it again. Each call makes at most one Write, with its sequence
 * built whole first.
 */
#include "common/screen_output.h"

#include <string>

namespace tarvolin {
namespace {

unsigned char Shown(unsigned char byte) { return byte < 0x20 || byte == 0x7F ? '?' : byte; }

// Rows and columns count from 0 here but from 1 on the terminal: (0, 0) gives Esc [ 1 ; 1 H.
std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

void ScreenOutput::Clear() const {
  if (!redirected_) terminal_.Write("\x1b[H\x1b[2J");
}

void ScreenOutput::Character(unsigned char byte) const {
  if (!redirected_) byte = Shown(byte);
  char c = static_cast<char>(byte);
  terminal_.Write(std::string_view(&c, 1));
}

void ScreenOutput::LineEnd() const { terminal_.Write("\r\n"); }

void ScreenOutput::MoveCursor(int row, int column) const {
  if (redirected_) return;
  terminal_.Write(CursorTo(row, column));
}

void ScreenOutput::Bell() const { terminal_.Write("\a"); }

void ScreenOutput::Draw(int row, int column, std::string_view bytes) const {
  if (redirected_) return;
  std::string out = CursorTo(row, column);
  for (char c : bytes) out.push_back(static_cast<char>(Shown(static_cast<unsigned char>(c))));
  terminal_.Write(out);
}

void ScreenOutput::ScrollUp(int bottomRow, int count) const {
  // A negative count would turn into a huge size_t below.
  if (redirected_ || count <= 0) return;
  // An LF scrolls only from the region's bottom row, so the cursor goes there first.
  terminal_.Write(CursorTo(bottomRow, 0) + std::string(static_cast<size_t>(count), '\n'));
}

void ScreenOutput::SetScrollRegion(int bottomRow) const {
  if (!redirected_) terminal_.Write("\x1b[1;" + std::to_string(bottomRow + 1) + "r");
}

void ScreenOutput::ResetScrollRegion() const {
  if (!redirected_) terminal_.Write("\x1b[r");
}

void ScreenOutput::SetCursorShape(CursorShape shape) const {
  if (redirected_) return;
  const char* code = "0";
  if (shape == CursorShape::kUnderline) code = linuxConsole_ ? "2" : "4";
  if (shape == CursorShape::kBlock) code = linuxConsole_ ? "6" : "2";
  terminal_.Write(linuxConsole_ ? std::string("\x1b[?") + code + "c"
                                : std::string("\x1b[") + code + " q");
}

}  // namespace tarvolin

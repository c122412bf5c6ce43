// Test helper: a tiny VT100 screen that interprets what a program writes to its terminal, so
// that tests read rows and the cursor instead of escape bytes.
//
// It knows what the programs send: printable bytes (80h-FFh each one cell), CR, LF (scrolling
// the scrolling region at its bottom), BS, BEL (counted), and the sequences Esc [ row ; col H,
// Esc [ n J, Esc [ n K, Esc [ A/B/C/D, Esc [ top ; bottom r, Esc [ n SP q and Esc [ ? n c (the
// cursor shape). A character in the last column leaves the cursor there until the next
// printable byte wraps it to the next row, as xterm does. Other sequences are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvolin::testing {

enum class CursorLook { kNormal, kUnderline, kBlock };

class ScreenModel {
 public:
  explicit ScreenModel(int rows = 25, int columns = 80);

  // Interprets more of the program's output; a sequence may be split between calls.
  void Feed(std::string_view bytes);

  // The text of a row (from 0) with its trailing blanks removed.
  std::string Row(int row) const;
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  int Bells() const { return bells_; }
  CursorLook Cursor() const { return cursor_; }

 private:
  void Put(unsigned char byte);
  void LineFeed();
  void Sequence(const std::string& parameters, char final);
  int Parameter(const std::string& parameters, size_t index, int fallback) const;
  // The cell at (row, column), both inside the screen.
  char& Cell(int row, int column) {
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  std::string BlankRow() const { return std::string(static_cast<size_t>(columns_), ' '); }

  int rows_;
  int columns_;
  std::vector<std::string> cells_;
  int row_ = 0;
  int column_ = 0;
  bool wrapPending_ = false;
  int top_ = 0;  // the scrolling region, rows from 0
  int bottom_;
  int bells_ = 0;
  CursorLook cursor_ = CursorLook::kNormal;
  std::string sequence_;  // an escape sequence begun and not yet complete
};

// The screen a terminal of `rows` x `columns` shows after `output`.
ScreenModel ScreenAfter(std::string_view output, int rows = 25, int columns = 80);

}  // namespace tarvolin::testing

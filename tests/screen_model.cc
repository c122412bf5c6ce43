/*
 * Replays terminal output on a grid of characters. Feed sorts the bytes: printable ones go to Put,
 * line feeds to LineFeed, and an escape sequence collects in sequence_ until its final byte hands
 * it to Sequence. These share the cursor, the scrolling region and wrapPending_, the mark of a
 * full row whose wrap is still to come. Rows and columns count from 0 here but from 1 in the
 * sequences.
 */
#include "tests/screen_model.h"

#include <algorithm>

namespace tarvolin::testing {

// BlankRow reads columns_, and members are initialized in the order the class declares them, so
// columns_ has to stay declared before cells_.
ScreenModel::ScreenModel(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows), BlankRow()),
      bottom_(rows - 1) {}

std::string ScreenModel::Row(int row) const {
  std::string text = cells_.at(static_cast<size_t>(row));  // at() refuses a negative row too
  // For a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void ScreenModel::Feed(std::string_view bytes) {
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (!sequence_.empty()) {
      sequence_ += c;
      if (sequence_.size() == 2 && byte != '[') {
        sequence_.clear();  // Esc and one byte: nothing the programs use
      } else if (sequence_.size() > 2 && byte >= 0x40 && byte <= 0x7E) {
        // Drops Esc, '[' and the final byte: of the six bytes Esc [ 5 ; 3 H, the three from index
        // 2 on remain, "5;3".
        Sequence(sequence_.substr(2, sequence_.size() - 3), static_cast<char>(byte));
        sequence_.clear();
      }
      continue;
    }
    switch (byte) {
      case 0x1B: sequence_.assign(1, c); break;
      case '\r': column_ = 0; wrapPending_ = false; break;
      case '\n': LineFeed(); break;
      case '\b': column_ = std::max(0, column_ - 1); wrapPending_ = false; break;
      case '\a': ++bells_; break;
      default:
        if (byte >= 0x20 && byte != 0x7F) Put(byte);
    }
  }
}

void ScreenModel::Put(unsigned char byte) {
  // With 80 columns, the 80th character leaves column_ at 79 and sets the mark; the 81st lands in
  // column 0 of the next row. CR or LF clears the mark, so CR LF after a full row moves down one
  // row, not two.
  if (wrapPending_) {
    column_ = 0;
    LineFeed();
  }
  Cell(row_, column_) = static_cast<char>(byte);
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    wrapPending_ = true;
  }
}

void ScreenModel::LineFeed() {
  wrapPending_ = false;
  if (row_ == bottom_) {
    // Erasing moves all lower rows up by one, so the blank row put in at bottom_ brings those
    // beneath the region back to their places.
    cells_.erase(cells_.begin() + top_);
    cells_.insert(cells_.begin() + bottom_, BlankRow());
  } else if (row_ + 1 < rows_) {
    ++row_;
  }
}

// In "5;10", index 1 starts after the ';' and gives 10. Bytes other than digits are dropped, so
// "?6" gives 6 and "4 " gives 4; a missing or empty parameter gives `fallback`.
int ScreenModel::Parameter(const std::string& parameters, size_t index, int fallback) const {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = parameters.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  size_t end = parameters.find(';', start);
  std::string text = parameters.substr(start, end == std::string::npos ? end : end - start);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; }),
             text.end());
  return text.empty() ? fallback : std::stoi(text);
}

void ScreenModel::Sequence(const std::string& parameters, char final) {
  bool priv = !parameters.empty() && parameters[0] == '?';
  bool space = !parameters.empty() && parameters.back() == ' ';
  int first = Parameter(parameters, 0, 0);
  auto blank = [&](int row, int from, int to) {
    for (int c = from; c < to; ++c) Cell(row, c) = ' ';
  };
  switch (final) {
    case 'H':
    case 'f':
      // The clamp comes before the step to counting from 0, so a given 0 means the first row or
      // column, and a number too large means the last.
      row_ = std::clamp(Parameter(parameters, 0, 1), 1, rows_) - 1;
      column_ = std::clamp(Parameter(parameters, 1, 1), 1, columns_) - 1;
      wrapPending_ = false;
      break;
    case 'J':  // 0: from the cursor on, 1: up to the cursor, 2: all
      for (int r = 0; r < rows_; ++r) {
        if (first == 2 || (first == 0 && r > row_) || (first == 1 && r < row_)) {
          blank(r, 0, columns_);
        }
      }
      // The loop left the cursor's row alone for 0 and 1; the code for 'K' blanks its part.
      [[fallthrough]];
    case 'K':  // the same within the cursor's row
      if (first == 0) blank(row_, column_, columns_);
      if (first == 1) blank(row_, 0, column_ + 1);
      if (first == 2) blank(row_, 0, columns_);
      break;
    // A count that is missing or 0 moves by one. These four stop at the screen's edge, whatever
    // the scrolling region is.
    case 'A': row_ = std::max(0, row_ - std::max(1, first)); wrapPending_ = false; break;
    case 'B': row_ = std::min(rows_ - 1, row_ + std::max(1, first)); wrapPending_ = false; break;
    case 'C': column_ = std::min(columns_ - 1, column_ + std::max(1, first)); wrapPending_ = false; break;
    case 'D': column_ = std::max(0, column_ - std::max(1, first)); wrapPending_ = false; break;
    case 'r':
      if (priv) break;
      top_ = std::clamp(Parameter(parameters, 0, 1), 1, rows_) - 1;
      // The lower limit top_ + 1 is the top row counted from 1, so the bottom cannot lie above it:
      // "5;3" gives a region of the single row 4, counted from 0.
      bottom_ = std::clamp(Parameter(parameters, 1, rows_), top_ + 1, rows_) - 1;
      row_ = 0;
      column_ = 0;
      wrapPending_ = false;
      break;
    case 'q':  // DECSCUSR: 1 and 2 block, 3 and 4 underline
      if (space) {
        cursor_ = first == 1 || first == 2 ? CursorLook::kBlock
                : first == 3 || first == 4 ? CursorLook::kUnderline
                                           : CursorLook::kNormal;
      }
      break;
    case 'c':  // the Linux console's cursor: 2 underline, 6 block
      if (priv) {
        cursor_ = first == 2 ? CursorLook::kUnderline
                : first == 6 ? CursorLook::kBlock
                             : CursorLook::kNormal;
      }
      break;
    default:
      break;
  }
}

ScreenModel ScreenAfter(std::string_view output, int rows, int columns) {
  ScreenModel screen(rows, columns);
  screen.Feed(output);
  return screen;
}

}  // namespace tarvolin::testing

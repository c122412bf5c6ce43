// The answer line as keys edit it, apart from the screen: keys in; the line, the cursor, the
// mode and what else the keys ask for (the bell, the function-key line, the end) out.
//
//   Enter, Ctrl+M               accept the line, wherever the cursor is
//   a character                 overwrite mode: replaces the one under the cursor, or is added
//                               after the last; insert mode: inserted at the cursor
//   Backspace, Ctrl+H           delete before the cursor (under it at the first position)
//   Del                         delete under the cursor
//   Left, Ctrl+]  Right, Ctrl+\ one position back / on; Right after the last adds a blank
//   Home, Ctrl+K  End, Ctrl+N   to the first position / after the last
//   Ctrl+Left, Ctrl+B           back to the start of the word before the cursor
//   Ctrl+Right, Ctrl+F          on to the start of the next word (words: A-Z a-z 0-9)
//   Ctrl+End, Ctrl+E            delete from the cursor to the end
//   Esc, Ctrl+U                 delete the whole line
//   Ins, Ctrl+R                 switch between overwrite and insert mode
//   Tab, Ctrl+I                 blanks, as typed, up to the next stop (every 8 positions)
//   Ctrl+T                      show or hide the function-key line
//   Ctrl+C, Ctrl+Break          break
//   Ctrl+J, F1-F12, PgUp, PgDn and every other special key: ignored
//   Up, Down, Ctrl+Home, Ctrl+PgDn, Ctrl+G, Ctrl+L, Ctrl+^, Ctrl+_, Ctrl+2, Alt+letter,
//   F1-F12 with Shift, Ctrl or Alt: the bell only
// The other control bytes (Ctrl+A, Ctrl+D, Ctrl+O, ...), 7Fh and 80h-FFh are characters.
// Enter, Esc, Ctrl+End, Ctrl+J, Home, End, Left, Right, Ctrl+Left and Ctrl+Right switch insert
// mode off before they act. A key that would make the line longer than 255 characters is
// refused with the bell and changes nothing; a character typed over another is always taken.
#pragma once

#include <cstddef>
#include <vector>

#include "common/text.h"

namespace tarvolin {

constexpr size_t kMaxAnswerLength = 255;
// Keys typed ahead are taken into the line at most this many at a time.
constexpr size_t kKeyGroupSize = 16;

struct AnswerEdit {
  Text line;
  size_t cursor = 0;        // 0: on the first character; line.size(): after the last
  bool insertMode = false;  // false: overwrite mode
};

// What one key does besides changing the AnswerEdit.
enum class KeyAction {
  kNone,           // edited the line, moved the cursor or the mode, or did nothing at all
  kBell,           // a key that only sounds the bell
  kRefused,        // would make the line longer than kMaxAnswerLength: nothing changed
  kToggleKeyLine,  // Ctrl+T: show or hide the function-key line
  kAccept,         // Enter: the line is the answer
  kBreak,          // Ctrl+C or Ctrl+Break
  kEndOfInput,     // standard input has ended
  kEndingSignal,   // the program has been asked to end
};

// Applies one key (keys.h) to `edit` by the table above.
KeyAction ApplyKey(AnswerEdit& edit, int key);

// True for the keys that end the reading of a line: Enter, the break keys, the end of input.
// A group of keys ends with the first of them.
bool EndsLine(int key);

// What a group of keys did in all.
struct GroupOutcome {
  int bells = 0;
  bool toggleKeyLine = false;           // an odd number of Ctrl+T
  KeyAction ending = KeyAction::kNone;  // kAccept, kBreak, kEndOfInput or kEndingSignal when the last key was one
};

// Applies a group of keys typed ahead (at most kKeyGroupSize, only its last one may end the
// line). When any of them would make the line too long the whole group is refused: `edit`
// keeps what it was and the outcome is one bell; a key that ends the line still acts after it.
GroupOutcome ApplyKeyGroup(AnswerEdit& edit, const std::vector<int>& keys);

}  // namespace tarvolin

/*
 * Edits an answer line held in an AnswerEdit, one key or one typed-ahead group at a time. A single
 * key is first tested for the actions that leave the line alone, then for a refused Right, then
 * switches insert mode off where it must, and only then edits. Typed characters, tabs and the
 * blank added by Right share one function that enforces the length limit. A group runs on a copy,
 * which replaces the caller's state only if no key was refused; the key that ends the line is
 * applied last, to whichever state was kept.
 */
#include "setup/answer_editor.h"

#include <algorithm>

#include "platform/codecs/keys.h"

namespace tarvolin {
namespace {

// Control bytes and the keys that act as they do.
constexpr int kCtrl2 = 0x00;
constexpr int kCtrlB = 0x02;  // Ctrl+Left
constexpr int kCtrlC = 0x03;
constexpr int kCtrlE = 0x05;  // Ctrl+End
constexpr int kCtrlF = 0x06;  // Ctrl+Right
constexpr int kCtrlG = 0x07;
constexpr int kBackspace = 0x08;
constexpr int kTab = 0x09;
constexpr int kCtrlJ = 0x0A;
constexpr int kCtrlK = 0x0B;  // Home
constexpr int kCtrlL = 0x0C;
constexpr int kEnter = 0x0D;
constexpr int kCtrlN = 0x0E;  // End
constexpr int kCtrlR = 0x12;  // Ins
constexpr int kCtrlT = 0x14;
constexpr int kCtrlU = 0x15;  // Esc
constexpr int kEsc = 0x1B;
constexpr int kCtrlBackslash = 0x1C;  // Right
constexpr int kCtrlBracket = 0x1D;    // Left
constexpr int kCtrlCaret = 0x1E;
constexpr int kCtrlUnderscore = 0x1F;
constexpr int kTabStop = 8;

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool InRange(int key, int first, int last) { return key >= first && key <= last; }

// The keys that only sound the bell.
bool IsBellKey(int key) {
  switch (key) {
    case kKeyUp: case kKeyDown: case kKeyCtrlHome: case kKeyCtrlPageDown:
    case kCtrlG: case kCtrlL: case kCtrlCaret: case kCtrlUnderscore: case kCtrl2:
      return true;
    default:
      // The two ranges take in whatever codes lie between their bounds, so a new key code placed
      // there would ring the bell too.
      return IsAltLetterKey(key) || InRange(key, kKeyShiftF1, kKeyAltF1 + 9) ||
             InRange(key, kKeyShiftF11, kKeyAltF12);
  }
}

// The blanks or the character typed at the cursor, as a character key enters it; refused
// (nothing changed) when the line would grow past its limit.
KeyAction TypeIn(AnswerEdit& edit, const Text& typed) {
  size_t length = edit.line.size();
  // Overwriting grows the line only past its end. With 255 characters, one typed at cursor 0 gives
  // max(255, 1) = 255 and is taken; at cursor 255 it gives 256 and is refused.
  size_t after = edit.insertMode ? length + typed.size()
                                 : std::max(length, edit.cursor + typed.size());
  if (after > kMaxAnswerLength) return KeyAction::kRefused;
  if (edit.insertMode) {
    edit.line.insert(edit.cursor, typed);
  } else {
    // Replaces only as many characters as remain under and after the cursor. In "abc" at cursor 2,
    // a tab's 6 blanks replace the "c" and the line grows to 8.
    edit.line.replace(edit.cursor, std::min(typed.size(), length - edit.cursor), typed);
  }
  edit.cursor += typed.size();
  return KeyAction::kNone;
}

// Steps back over separators, then over the word itself: in "one two  three", 9 goes to 7 and then
// to 4. Returns 0 when no word lies before.
size_t StartOfWordBefore(const Text& line, size_t at) {
  while (at > 0 && !IsWordCharacter(line[at - 1])) --at;
  while (at > 0 && IsWordCharacter(line[at - 1])) --at;
  return at;
}

// Passes the rest of the current word, then the separators: in "one two  three", 0 goes to 3 and
// then to 4. Returns the line's size when no word follows.
size_t StartOfNextWord(const Text& line, size_t at) {
  while (at < line.size() && IsWordCharacter(line[at])) ++at;
  while (at < line.size() && !IsWordCharacter(line[at])) ++at;
  return at;
}

// The keys that switch insert mode off before they act (their Ctrl-letter twins too).
bool EndsInsertMode(int key) {
  switch (key) {
    case kEnter: case kEsc: case kCtrlU: case kKeyCtrlEnd: case kCtrlE: case kCtrlJ:
    case kKeyHome: case kCtrlK: case kKeyEnd: case kCtrlN: case kKeyLeft: case kCtrlBracket:
    case kKeyRight: case kCtrlBackslash: case kKeyCtrlLeft: case kCtrlB: case kKeyCtrlRight:
    case kCtrlF:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool EndsLine(int key) {
  return key == kEnter || key == kCtrlC || key == kKeyCtrlBreak || key == kKeyEndOfInput ||
         key == kKeyEndingSignal;
}

KeyAction ApplyKey(AnswerEdit& edit, int key) {
  if (key == kKeyEndOfInput) return KeyAction::kEndOfInput;
  if (key == kKeyEndingSignal) return KeyAction::kEndingSignal;
  if (key == kCtrlC || key == kKeyCtrlBreak) return KeyAction::kBreak;
  if (IsBellKey(key)) return KeyAction::kBell;
  // Right at the end adds a blank; refused there, it changes nothing, the mode included.
  bool rightAtEnd = (key == kKeyRight || key == kCtrlBackslash) &&
                    edit.cursor == edit.line.size();
  if (rightAtEnd && edit.line.size() >= kMaxAnswerLength) return KeyAction::kRefused;
  if (EndsInsertMode(key)) edit.insertMode = false;
  Text& line = edit.line;
  switch (key) {
    case kEnter:
      return KeyAction::kAccept;
    case kBackspace:
      if (edit.cursor > 0) {
        line.erase(--edit.cursor, 1);
      } else if (!line.empty()) {
        line.erase(0, 1);
      }
      return KeyAction::kNone;
    case kKeyDelete:
      if (edit.cursor < line.size()) line.erase(edit.cursor, 1);
      return KeyAction::kNone;
    case kKeyLeft: case kCtrlBracket:
      if (edit.cursor > 0) --edit.cursor;
      return KeyAction::kNone;
    case kKeyRight: case kCtrlBackslash:
      if (rightAtEnd) return TypeIn(edit, " ");
      // Cannot pass the end, because the cursor at line.size() was handled just above.
      ++edit.cursor;
      return KeyAction::kNone;
    case kKeyHome: case kCtrlK:
      edit.cursor = 0;
      return KeyAction::kNone;
    case kKeyEnd: case kCtrlN:
      edit.cursor = line.size();
      return KeyAction::kNone;
    case kKeyCtrlLeft: case kCtrlB:
      edit.cursor = StartOfWordBefore(line, edit.cursor);
      return KeyAction::kNone;
    case kKeyCtrlRight: case kCtrlF:
      edit.cursor = StartOfNextWord(line, edit.cursor);
      return KeyAction::kNone;
    case kKeyCtrlEnd: case kCtrlE:
      line.erase(edit.cursor);
      return KeyAction::kNone;
    case kEsc: case kCtrlU:
      line.clear();
      edit.cursor = 0;
      return KeyAction::kNone;
    case kKeyInsert: case kCtrlR:
      edit.insertMode = !edit.insertMode;
      return KeyAction::kNone;
    case kTab:
      // Cursor 3 gives 8 - 3 = 5 blanks; cursor 8 is already on a stop and gives a full 8.
      return TypeIn(edit, Text(kTabStop - edit.cursor % kTabStop, ' '));
    case kCtrlT:
      return KeyAction::kToggleKeyLine;
    // Insert mode has already been switched off above; this case keeps the byte from being typed
    // as a character below.
    case kCtrlJ:
      return KeyAction::kNone;
    default:
      break;
  }
  // Every byte not named above is a character key: the control bytes left over (Ctrl+A,
  // Ctrl+D, ...), the printable ones, 7Fh and 80h-FFh. Other special keys do nothing.
  if (key >= 0 && key < kSpecialKey) return TypeIn(edit, Text(1, static_cast<char>(key)));
  return KeyAction::kNone;
}

GroupOutcome ApplyKeyGroup(AnswerEdit& edit, const std::vector<int>& keys) {
  GroupOutcome outcome;
  AnswerEdit trial = edit;
  bool refused = false;
  int endingKey = 0;
  bool ends = false;
  for (int key : keys) {
    if (EndsLine(key)) {
      // Keys after the first ending key are not applied.
      endingKey = key;
      ends = true;
      break;
    }
    switch (ApplyKey(trial, key)) {
      case KeyAction::kBell: ++outcome.bells; break;
      case KeyAction::kRefused: refused = true; break;
      case KeyAction::kToggleKeyLine: outcome.toggleKeyLine = !outcome.toggleKeyLine; break;
      default: break;
    }
  }
  if (refused) {
    // Drops the bells and Ctrl+T toggles counted so far, since the keys that caused them are
    // refused with the rest.
    outcome = GroupOutcome();
    outcome.bells = 1;
  } else {
    edit = trial;
  }
  // Acts on edit, not trial, so after a refusal Enter accepts the line as it was before the group.
  if (ends) outcome.ending = ApplyKey(edit, endingKey);
  return outcome;
}

}  // namespace tarvolin

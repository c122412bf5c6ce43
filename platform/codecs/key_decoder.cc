#include "platform/codecs/key_decoder.h"

#include <string_view>
#include <vector>

#include "platform/codecs/ascii_case.h"
#include "platform/codecs/keys.h"

namespace tarvolin {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDel = 0x7F;
constexpr unsigned char kBackspace = 0x08;
// Held bytes beyond this length are no key a terminal sends; they end as kKeyUnknown.
constexpr size_t kLongestSequence = 24;

// Modifier bits, as a terminal's modifier parameter minus one gives them (Meta counts as Alt).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

int PlainKey(unsigned char byte) { return byte == kDel ? kBackspace : byte; }

// Alt with a letter: the scan code of the letter's key.
int AltKey(unsigned char c) {
  static const std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirstScan[] = {0x10, 0x1E, 0x2C};
  char letter = AsciiLower(static_cast<char>(c));
  for (int row = 0; row < 3; ++row) {
    size_t at = kRows[row].find(letter);
    if (at != std::string_view::npos) return ScanKey(kFirstScan[row] + static_cast<int>(at));
  }
  return kKeyUnknown;
}

// F1 ... F12 (n from 1) as the PC gives it with these modifiers.
int FunctionKey(int n, int modifiers) {
  if (n <= 10) {
    int first = (modifiers & kAlt)    ? kKeyAltF1
                : (modifiers & kCtrl) ? kKeyCtrlF1
                : (modifiers & kShift) ? kKeyShiftF1
                                       : kKeyF1;
    return first + n - 1;
  }
  int first = (modifiers & kAlt)    ? kKeyAltF11
              : (modifiers & kCtrl) ? kKeyCtrlF11
              : (modifiers & kShift) ? kKeyShiftF11
                                     : kKeyF11;
  return first + n - 11;
}

// A cursor-pad key as the PC gives it with these modifiers.
int PadKey(int key, int modifiers) {
  if (modifiers & kAlt) return kKeyUnknown;
  if (!(modifiers & kCtrl)) return key;
  switch (key) {
    case kKeyLeft: return kKeyCtrlLeft;
    case kKeyRight: return kKeyCtrlRight;
    case kKeyHome: return kKeyCtrlHome;
    case kKeyEnd: return kKeyCtrlEnd;
    case kKeyPageUp: return kKeyCtrlPageUp;
    case kKeyPageDown: return kKeyCtrlPageDown;
    default: return kKeyUnknown;
  }
}

// The parameters of a sequence, "1;5" as {1, 5}; an empty one is 0. False when they hold
// anything but digits and semicolons (private markers, sub-parameters).
bool ParseParameters(std::string_view text, std::vector<int>* numbers) {
  numbers->assign(1, 0);
  for (char c : text) {
    if (c == ';') {
      numbers->push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (numbers->back() > 1000) return false;
      numbers->back() = numbers->back() * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

int ModifierBits(int parameter) {
  if (parameter < 2) return 0;
  int bits = parameter - 1;
  if (bits & kMeta) bits |= kAlt;
  return bits;
}

// The key of a letter final, shared by CSI and SS3.
int LetterKey(char final, int modifiers, bool ss3) {
  switch (final) {
    case 'A': return PadKey(kKeyUp, modifiers);
    case 'B': return PadKey(kKeyDown, modifiers);
    case 'C': return PadKey(kKeyRight, modifiers);
    case 'D': return PadKey(kKeyLeft, modifiers);
    case 'H': return PadKey(kKeyHome, modifiers);
    case 'F': return PadKey(kKeyEnd, modifiers);
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1, modifiers);
    // rxvt: Esc [ a-d are Shift with an arrow, Esc O a-d Ctrl with one.
    case 'a': return PadKey(kKeyUp, modifiers | (ss3 ? kCtrl : kShift));
    case 'b': return PadKey(kKeyDown, modifiers | (ss3 ? kCtrl : kShift));
    case 'c': return PadKey(kKeyRight, modifiers | (ss3 ? kCtrl : kShift));
    case 'd': return PadKey(kKeyLeft, modifiers | (ss3 ? kCtrl : kShift));
    default: return kKeyUnknown;
  }
}

// The key of a numbered final (~, or rxvt's ^ $ @): code 2 is Ins, 11 is F1, and so on.
int NumberedKey(int code, int modifiers) {
  switch (code) {
    case 1: case 7: return PadKey(kKeyHome, modifiers);
    case 2: return PadKey(kKeyInsert, modifiers);
    case 3: return PadKey(kKeyDelete, modifiers);
    case 4: case 8: return PadKey(kKeyEnd, modifiers);
    case 5: return PadKey(kKeyPageUp, modifiers);
    case 6: return PadKey(kKeyPageDown, modifiers);
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(code - 10, modifiers);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(code - 11, modifiers);
    case 23: case 24: return FunctionKey(code - 12, modifiers);
    // F13-F20, which the Linux console and rxvt send for Shift with F3-F10 (Shift+F1 and
    // Shift+F2 are F11 and F12 there).
    case 25: case 26: return FunctionKey(code - 22, modifiers | kShift);
    case 28: case 29: return FunctionKey(code - 23, modifiers | kShift);
    case 31: case 32: case 33: case 34: return FunctionKey(code - 24, modifiers | kShift);
    default: return kKeyUnknown;
  }
}

// The key of a complete sequence: `introducer` '[' or 'O', the bytes between it and the
// final, and the final byte; `modifiers` are those of an Esc before the sequence (Alt).
int KeyOfSequence(char introducer, std::string_view body, char final, int modifiers) {
  std::vector<int> numbers;
  if (!ParseParameters(body, &numbers)) return kKeyUnknown;
  bool ss3 = introducer == 'O';
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (ss3) return kKeyUnknown;
    if (numbers.size() > 1) modifiers |= ModifierBits(numbers[1]);
    if (final == '^' || final == '@') modifiers |= kCtrl;
    if (final == '$' || final == '@') modifiers |= kShift;
    return NumberedKey(numbers[0], modifiers);
  }
  if (numbers.size() > 1) {
    modifiers |= ModifierBits(numbers[1]);
  } else if (ss3) {
    modifiers |= ModifierBits(numbers[0]);  // Esc O 5 P
  }
  return LetterKey(final, modifiers, ss3);
}

// What the bytes from `held` make, as far as they decide it.
struct Match {
  bool complete = false;  // false: more bytes are needed
  int key = kKeyUnknown;
  size_t length = 0;      // bytes of `held` the key takes
};

Match Complete(int key, size_t length) { return Match{true, key, length}; }

// The key Esc and an introducer make when nothing usable follows them: Alt+O, or Alt+[,
// which the PC does not report.
int IntroducerAlone(char introducer) { return introducer == 'O' ? AltKey('O') : kKeyUnknown; }

// `held` starts with Esc and an introducer, '[' or 'O'.
Match MatchSequence(std::string_view held, int modifiers) {
  char introducer = held[1];
  size_t start = 2;
  if (introducer == '[' && held.size() > 2 && held[2] == '[') {  // Linux console F1-F5
    if (held.size() == 3) return Match{};
    unsigned char c = static_cast<unsigned char>(held[3]);
    // A control byte, DEL or a byte 80h-FFh ends it unknown and is then a key by itself.
    if (c < 0x20 || c >= kDel) return Complete(kKeyUnknown, 3);
    bool known = c >= 'A' && c <= 'E';
    return Complete(known ? FunctionKey(c - 'A' + 1, modifiers) : kKeyUnknown, 4);
  }
  for (size_t i = start; i < held.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(held[i]);
    bool parameter = c >= 0x30 && c <= 0x3F;
    bool intermediate = c >= 0x20 && c <= 0x2F && c != '$';
    if (parameter || intermediate) continue;
    if ((c >= 0x40 && c <= 0x7E) || c == '$') {
      std::string_view body = held.substr(start, i - start);
      return Complete(KeyOfSequence(introducer, body, static_cast<char>(c), modifiers), i + 1);
    }
    // A byte that has no place in a sequence: what came before it is no key we know.
    return Complete(i == start ? IntroducerAlone(introducer) : kKeyUnknown, i);
  }
  if (held.size() >= kLongestSequence) return Complete(kKeyUnknown, held.size());
  return Match{};
}

// `held` starts with Esc.
Match MatchEscape(std::string_view held) {
  if (held.size() == 1) return Match{};
  unsigned char next = static_cast<unsigned char>(held[1]);
  if (next == '[' || next == 'O') return MatchSequence(held, 0);
  if (next == kEsc) {
    if (held.size() == 2) return Match{};
    if (held[2] != '[' && held[2] != 'O') return Complete(kEsc, 1);
    Match inner = MatchSequence(held.substr(1), kAlt);
    if (inner.complete) ++inner.length;
    return inner;
  }
  if (next >= 0x20 && next < kDel) return Complete(AltKey(next), 2);
  if (next == kDel) return Complete(kKeyUnknown, 2);  // Alt+Backspace
  return Complete(kEsc, 1);  // a control byte or 80h-FFh: Esc, then that byte by itself
}

}  // namespace

void KeyDecoder::Feed(unsigned char byte) {
  if (held_.empty() && byte != kEsc) {
    keys_.push_back(PlainKey(byte));
    return;
  }
  held_.push_back(static_cast<char>(byte));
  DecodeHeld();
}

void KeyDecoder::DecodeHeld() {
  while (!held_.empty()) {
    if (static_cast<unsigned char>(held_[0]) != kEsc) {
      keys_.push_back(PlainKey(static_cast<unsigned char>(held_[0])));
      held_.erase(0, 1);
      continue;
    }
    Match match = MatchEscape(held_);
    if (!match.complete) return;
    keys_.push_back(match.key);
    held_.erase(0, match.length);
  }
}

void KeyDecoder::TimeOut() {
  while (!held_.empty()) {
    DecodeHeld();
    if (held_.empty()) return;
    // What is left starts with Esc and waits for bytes that did not come.
    if (held_.size() == 1 || static_cast<unsigned char>(held_[1]) == kEsc) {
      keys_.push_back(kEsc);
      held_.erase(0, 1);
    } else if (held_.size() == 2) {
      keys_.push_back(IntroducerAlone(held_[1]));
      held_.clear();
    } else {
      keys_.push_back(kKeyUnknown);
      held_.clear();
    }
  }
}

int KeyDecoder::TakeKey() {
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Reset() {
  held_.clear();
  keys_.clear();
}

}  // namespace tarvolin

// Turns the bytes a terminal sends for its keys into keys (keys.h), one byte at a time.
//
// A plain byte is a key by itself, except 7Fh, which terminals send for Backspace and which
// becomes the PC's Backspace, 08h. Bytes 80h-FFh are keys as they are (never 8-bit CSI).
// Esc starts a sequence; the decoder holds the bytes until they make a key:
//   Esc [ ... final          CSI: arrows, Home, End, Ins, Del, PgUp, PgDn, F1-F12 of xterm and
//                            its relatives, tmux, rxvt, VT220 and the Linux console, with a
//                            modifier as a second parameter (;2 Shift, ;3 Alt, ;5 Ctrl, and
//                            their sums) or as rxvt's final ^ (Ctrl), $ (Shift), @ (both)
//   Esc [ [ A ... Esc [ [ E  the Linux console's F1-F5
//   Esc [ 25 ~ ... 34 ~      F13-F20, which the Linux console and rxvt send for Shift with
//                            F3-F10 (their Shift+F1 and Shift+F2 are F11 and F12)
//   Esc O final              SS3: arrows, Home, End, F1-F4 (a digit before the final is a
//                            modifier, as older terminals send it)
//   Esc letter               Alt with that letter; Esc and another printable byte is an Alt
//                            key the PC gives no code of its own here (kKeyUnknown)
//   Esc Esc [ ... / Esc O    Alt with the key of the sequence
// Modified keys become what the PC keyboard gives: Alt before Ctrl before Shift for F1-F12;
// Ctrl+Left, Ctrl+Right, Ctrl+Home, Ctrl+End, Ctrl+PgUp, Ctrl+PgDn; Shift with a cursor key is
// that key; every other combination, and every sequence not named here, is kKeyUnknown.
// A control byte inside a sequence ends it as kKeyUnknown and is then a key by itself, so that
// Ctrl+C always arrives.
//
// A lone Esc cannot be told from the start of a sequence by its bytes alone: when no further
// byte comes within kEscapeTimeoutMs the caller calls TimeOut, which finishes what is held:
// Esc alone is the Esc key, Esc O is Alt+O, anything longer is kKeyUnknown.
#pragma once

#include <deque>
#include <string>

namespace tarvolin {

constexpr int kEscapeTimeoutMs = 50;

class KeyDecoder {
 public:
  // Feeds one byte; complete keys become available through HasKey/TakeKey.
  void Feed(unsigned char byte);
  // The bytes held so far make no complete key yet; only more bytes or the time-out can
  // finish them.
  bool Pending() const { return !held_.empty(); }
  // No more bytes came in time: what is held becomes keys (see above). Nothing is held after.
  void TimeOut();
  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded key; only when HasKey().
  int TakeKey();
  // Forgets held bytes and decoded keys.
  void Reset();

 private:
  // Turns as much of the held bytes into keys as their bytes decide.
  void DecodeHeld();
  std::string held_;  // starts with Esc whenever it is not empty
  std::deque<int> keys_;
};

}  // namespace tarvolin

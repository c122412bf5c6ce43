// The local keyboard: keys from standard input, decoded when it is a terminal and taken byte
// by byte when it is redirected.
#pragma once

#include <deque>

#include "platform/codecs/key_decoder.h"
#include "platform/terminal.h"

namespace tarvolin {

// The keyboard of one run over `terminal` (which outlives it). A new one has no keys taken in;
// what the terminal holds stays to be read.
class Keyboard {
 public:
  explicit Keyboard(Terminal& terminal) : terminal_(terminal) {}
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // True when standard input is redirected: its bytes are keys as they stand, each taken on
  // its own, never keys typed ahead at a terminal.
  bool KeysAreRedirected();
  // True when a key can be read at once. Never waits, except up to the Esc time-out when the
  // bytes typed so far are the start of a key's sequence.
  bool KeyWaiting();
  // True when a key has been taken in with the last one read (typed ahead with it) and can be
  // read at once. Never looks at standard input, except up to the Esc time-out when the bytes
  // taken in end inside a key's sequence.
  bool KeyReadAhead();
  // The next key, waiting without limit for it; kKeyEndOfInput once standard input has ended,
  // kKeyEndingSignal once the program has been asked to end (asked again, either comes again
  // at once).
  int ReadKey();
  // True when a key is waiting or is typed within `timeoutMs`, which it waits for at most;
  // false when the time passes first, the input has ended, or the program has been asked to
  // end. The key stays to be read.
  bool KeyTypedWithin(int timeoutMs);
  // Drops every key typed so far and not yet read.
  void DiscardKeys();
  // True when Ctrl+C or Ctrl+Break has been typed and not yet read; the check the DOS program
  // makes for a break. Other keys typed stay where they are.
  bool BreakKeyTyped();

 private:
  enum class Taken { kByte, kNothing, kEnd };

  void TakeDecodedKeys();
  Taken TakeOneByte(int timeoutMs);
  bool FinishSequence();
  bool TakeHeldBytes();
  bool TakeTypedBytes();

  Terminal& terminal_;
  KeyDecoder decoder_;
  std::deque<int> keys_;  // decoded and not yet read, oldest first
  // The input has ended because the program has been asked to end: the end's key says so.
  bool endingAsked_ = false;
};

}  // namespace tarvolin

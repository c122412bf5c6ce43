#include "common/keyboard.h"

#include <algorithm>
#include <deque>

#include "platform/codecs/keys.h"

namespace tarvolin {
namespace {

constexpr size_t kReadAhead = 64;  // keys taken in ahead of the program, at most

}  // namespace

void Keyboard::TakeDecodedKeys() {
  while (decoder_.HasKey()) keys_.push_back(decoder_.TakeKey());
}

// Takes one byte of standard input, waiting up to `timeoutMs` (negative: without limit) for
// it. At the end of the input what the decoder holds is finished as it stands. The end is not
// remembered: an ended input answers at once when it is asked again.
Keyboard::Taken Keyboard::TakeOneByte(int timeoutMs) {
  unsigned char byte = 0;
  Terminal::Read result = terminal_.ReadByte(timeoutMs, &byte);
  if (result == Terminal::Read::kEnd || result == Terminal::Read::kEndingSignal) {
    endingAsked_ = endingAsked_ || result == Terminal::Read::kEndingSignal;
    decoder_.TimeOut();
    TakeDecodedKeys();
    return Taken::kEnd;
  }
  if (result == Terminal::Read::kTimeout) return Taken::kNothing;
  if (terminal_.InputIsTerminal()) {
    decoder_.Feed(byte);
    TakeDecodedKeys();
  } else {
    keys_.push_back(byte);  // a redirected input is taken as plain bytes
  }
  return Taken::kByte;
}

// A sequence left unfinished gets the Esc time-out to end. False when the input has ended.
bool Keyboard::FinishSequence() {
  while (decoder_.Pending()) {
    Taken taken = TakeOneByte(kEscapeTimeoutMs);
    if (taken == Taken::kEnd) return false;
    if (taken == Taken::kNothing) {
      decoder_.TimeOut();
      TakeDecodedKeys();
    }
  }
  return true;
}

// Takes in the bytes the terminal has read already (the rest of a key's sequence, keys typed
// ahead with it), without looking at standard input again unless a sequence is left
// unfinished. False when the input has ended.
bool Keyboard::TakeHeldBytes() {
  while (keys_.size() < kReadAhead && terminal_.HoldsInput()) {
    if (TakeOneByte(0) == Taken::kEnd) return false;
  }
  return FinishSequence();
}

// Takes in whatever has been typed, looking at standard input once more. False when the input
// has ended.
bool Keyboard::TakeTypedBytes() {
  while (keys_.size() < kReadAhead) {
    Taken taken = TakeOneByte(0);
    if (taken == Taken::kEnd) return false;
    if (taken == Taken::kNothing) break;
  }
  return FinishSequence();
}

bool Keyboard::KeysAreRedirected() { return !terminal_.InputIsTerminal(); }

bool Keyboard::KeyWaiting() {
  if (keys_.empty()) TakeTypedBytes();
  return !keys_.empty();
}

int Keyboard::ReadKey() {
  while (keys_.empty()) {
    if (TakeOneByte(-1) == Taken::kEnd || !TakeHeldBytes()) {
      if (keys_.empty()) return endingAsked_ ? kKeyEndingSignal : kKeyEndOfInput;
    }
  }
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

bool Keyboard::KeyTypedWithin(int timeoutMs) {
  if (KeyWaiting()) return true;
  if (TakeOneByte(timeoutMs) == Taken::kByte) TakeHeldBytes();
  return !keys_.empty();
}

bool Keyboard::KeyReadAhead() {
  if (keys_.empty()) TakeHeldBytes();
  return !keys_.empty();
}

void Keyboard::DiscardKeys() {
  terminal_.DiscardInput();
  decoder_.Reset();
  keys_.clear();
}

bool Keyboard::BreakKeyTyped() {
  TakeTypedBytes();
  auto found = std::find_if(keys_.begin(), keys_.end(),
                            [](int key) { return key == 0x03 || key == kKeyCtrlBreak; });
  if (found == keys_.end()) return false;
  keys_.erase(found);
  return true;
}

}  // namespace tarvolin

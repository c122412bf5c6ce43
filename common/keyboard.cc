#include "common/keyboard.h"

#include <algorithm>
#include <deque>

#include "platform/codecs/key_decoder.h"
#include "platform/codecs/keys.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

KeyDecoder decoder;
std::deque<int> keys;  // decoded and not yet read, oldest first
constexpr size_t kReadAhead = 64;  // keys taken in ahead of the program, at most

void TakeDecodedKeys() {
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
}

enum class Taken { kByte, kNothing, kEnd };

// The input has ended because the program has been asked to end: the end's key says so.
bool endingAsked = false;

// Takes one byte of standard input, waiting up to `timeoutMs` (negative: without limit) for
// it. At the end of the input what the decoder holds is finished as it stands. The end is not
// remembered: an ended input answers at once when it is asked again.
Taken TakeOneByte(int timeoutMs) {
  unsigned char byte = 0;
  Terminal::Read result = Sys().terminal->ReadByte(timeoutMs, &byte);
  if (result == Terminal::Read::kEnd || result == Terminal::Read::kEndingSignal) {
    endingAsked = endingAsked || result == Terminal::Read::kEndingSignal;
    decoder.TimeOut();
    TakeDecodedKeys();
    return Taken::kEnd;
  }
  if (result == Terminal::Read::kTimeout) return Taken::kNothing;
  if (Sys().terminal->InputIsTerminal()) {
    decoder.Feed(byte);
    TakeDecodedKeys();
  } else {
    keys.push_back(byte);  // a redirected input is taken as plain bytes
  }
  return Taken::kByte;
}

// A sequence left unfinished gets the Esc time-out to end. False when the input has ended.
bool FinishSequence() {
  while (decoder.Pending()) {
    Taken taken = TakeOneByte(kEscapeTimeoutMs);
    if (taken == Taken::kEnd) return false;
    if (taken == Taken::kNothing) {
      decoder.TimeOut();
      TakeDecodedKeys();
    }
  }
  return true;
}

// Takes in the bytes the terminal has read already (the rest of a key's sequence, keys typed
// ahead with it), without looking at standard input again unless a sequence is left
// unfinished. False when the input has ended.
bool TakeHeldBytes() {
  while (keys.size() < kReadAhead && Sys().terminal->HoldsInput()) {
    if (TakeOneByte(0) == Taken::kEnd) return false;
  }
  return FinishSequence();
}

// Takes in whatever has been typed, looking at standard input once more. False when the input
// has ended.
bool TakeTypedBytes() {
  while (keys.size() < kReadAhead) {
    Taken taken = TakeOneByte(0);
    if (taken == Taken::kEnd) return false;
    if (taken == Taken::kNothing) break;
  }
  return FinishSequence();
}

}  // namespace

void StartKeyboard() {
  decoder.Reset();
  keys.clear();
  endingAsked = false;
}

bool KeysAreRedirected() { return !Sys().terminal->InputIsTerminal(); }

bool KeyWaiting() {
  if (keys.empty()) TakeTypedBytes();
  return !keys.empty();
}

int ReadKey() {
  while (keys.empty()) {
    if (TakeOneByte(-1) == Taken::kEnd || !TakeHeldBytes()) {
      if (keys.empty()) return endingAsked ? kKeyEndingSignal : kKeyEndOfInput;
    }
  }
  int key = keys.front();
  keys.pop_front();
  return key;
}

bool KeyTypedWithin(int timeoutMs) {
  if (KeyWaiting()) return true;
  if (TakeOneByte(timeoutMs) == Taken::kByte) TakeHeldBytes();
  return !keys.empty();
}

bool KeyReadAhead() {
  if (keys.empty()) TakeHeldBytes();
  return !keys.empty();
}

void DiscardKeys() {
  Sys().terminal->DiscardInput();
  decoder.Reset();
  keys.clear();
}

bool BreakKeyTyped() {
  TakeTypedBytes();
  auto found = std::find_if(keys.begin(), keys.end(),
                            [](int key) { return key == 0x03 || key == kKeyCtrlBreak; });
  if (found == keys.end()) return false;
  keys.erase(found);
  return true;
}

}  // namespace tarvolin

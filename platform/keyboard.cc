#include "platform/keyboard.h"

#include <algorithm>
#include <deque>

#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

KeyDecoder decoder;
std::deque<int> keys;  // decoded and not yet read, oldest first
bool inputEnded = false;
constexpr size_t kReadAhead = 64;  // keys taken in ahead of the program, at most

void TakeDecodedKeys() {
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
}

// Takes one byte of standard input, waiting up to `timeoutMs` (negative: without limit) for
// it; false on a time-out or at the end of the input.
bool TakeOneByte(int timeoutMs) {
  unsigned char byte = 0;
  Terminal::Read result = Sys().terminal->ReadByte(timeoutMs, &byte);
  if (result == Terminal::Read::kEnd) {
    inputEnded = true;
    decoder.TimeOut();
    TakeDecodedKeys();
    return false;
  }
  if (result == Terminal::Read::kTimeout) return false;
  if (Sys().terminal->InputIsTerminal()) {
    decoder.Feed(byte);
    TakeDecodedKeys();
  } else {
    keys.push_back(byte);  // a redirected input is taken as plain bytes
  }
  return true;
}

// Takes in whatever has been typed; a sequence left unfinished gets the Esc time-out to end.
void TakeTypedBytes() {
  while (!inputEnded && keys.size() < kReadAhead && TakeOneByte(0)) {
  }
  while (decoder.Pending() && !inputEnded) {
    if (!TakeOneByte(kEscapeTimeoutMs)) {
      decoder.TimeOut();
      TakeDecodedKeys();
    }
  }
}

}  // namespace

bool KeyWaiting() {
  if (keys.empty()) TakeTypedBytes();
  return !keys.empty();
}

int ReadKey() {
  while (keys.empty()) {
    if (inputEnded) return kKeyEndOfInput;
    if (TakeOneByte(-1)) TakeTypedBytes();
  }
  int key = keys.front();
  keys.pop_front();
  return key;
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

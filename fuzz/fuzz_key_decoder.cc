// Fuzzes the decoding of the bytes a terminal sends into keys (KeyDecoder), directly and
// through the keyboard (ReadKey) on a fake terminal.
//
// Input: the bytes typed.
//
// Properties: the keys are the same whether they are taken after every byte or all at the
// end, so a key once given is never taken back; the keyboard, with all the bytes typed ahead,
// gives the same keys; there are at least one and at most as many keys as bytes; every key is
// a byte or a special key, never 7Fh (Backspace is 08h); every control byte but Esc and
// Backspace (Ctrl+C among them), and every byte 80h-FFh, arrives as its own key, wherever it
// stands; bytes without an Esc are their own keys.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/keyboard.h"
#include "fuzz/property.h"
#include "platform/codecs/key_decoder.h"
#include "platform/codecs/keys.h"
#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

std::vector<int> TakeAll(KeyDecoder& decoder, std::vector<int> keys = {}) {
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

// All bytes fed, then the time-out, then every key taken.
std::vector<int> DecodedInOnePiece(const std::string& bytes) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(static_cast<unsigned char>(c));
  decoder.TimeOut();
  Require(!decoder.Pending(), "nothing is held after the time-out");
  return TakeAll(decoder);
}

// Keys taken as soon as each byte has made them.
std::vector<int> DecodedByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<int> keys;
  for (char c : bytes) {
    decoder.Feed(static_cast<unsigned char>(c));
    keys = TakeAll(decoder, keys);
  }
  decoder.TimeOut();
  return TakeAll(decoder, keys);
}

// The keys the keyboard reads from a fake terminal with every byte typed ahead.
std::vector<int> ReadThroughTheKeyboard(const std::string& bytes) {
  FakeServices fake;
  Keyboard keyboard(fake.terminal);
  fake.terminal.Type(bytes);
  std::vector<int> keys;
  for (int key = keyboard.ReadKey(); key != kKeyEndOfInput; key = keyboard.ReadKey()) {
    keys.push_back(key);
    Require(keys.size() <= bytes.size(), "the keyboard ends with the input");
  }
  return keys;
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<int> keys = DecodedInOnePiece(bytes);

  Require(DecodedByteByByte(bytes) == keys, "the same keys taken at once or byte by byte");
  Require(ReadThroughTheKeyboard(bytes) == keys, "the keyboard gives the decoder's keys");
  Require(keys.size() <= bytes.size(), "no more keys than bytes");
  Require(bytes.empty() || !keys.empty(), "bytes make at least one key");
  for (int key : keys) {
    Require((key >= 0 && key <= 0xFF) || (key >= kSpecialKey && key <= kKeyUnknown),
            "a key is a byte or a special key");
    Require(key != 0x7F, "7Fh is Backspace, 08h");
  }
  std::array<size_t, 256> typed = {};
  std::array<size_t, 256> given = {};
  for (char b : bytes) ++typed[static_cast<unsigned char>(b)];
  for (int key : keys) {
    if (key >= 0 && key <= 0xFF) ++given[static_cast<size_t>(key)];
  }
  for (size_t c = 0; c <= 0xFF; ++c) {
    if ((c >= 0x20 && c < 0x80) || c == 0x1B || c == 0x08) continue;
    Require(given[c] == typed[c], "a control byte or a byte 80h-FFh is always a key of its own");
  }
  if (bytes.find('\x1B') == std::string::npos) {
    std::vector<int> plain;
    for (char b : bytes) plain.push_back(b == '\x7F' ? 0x08 : static_cast<unsigned char>(b));
    Require(keys == plain, "bytes without an Esc are their own keys");
  }
  return 0;
}

#include "platform/key_decoder.h"

#include "platform/keys.h"

namespace tarvolin {
namespace {

constexpr unsigned char kEsc = 0x1B;

bool IsFinalByte(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The key of a complete CSI or SS3 sequence (held without its Esc), kKeyUnknown when the
// sequence names no key the programs use.
int KeyOfSequence(const std::string& body) {
  char introducer = body[0];
  char final = body.back();
  std::string params = body.substr(1, body.size() - 2);
  if (introducer == 'O' || params.empty()) {
    switch (final) {
      case 'A': return kKeyUp;
      case 'B': return kKeyDown;
      case 'C': return kKeyRight;
      case 'D': return kKeyLeft;
      case 'H': return kKeyHome;
      case 'F': return kKeyEnd;
      default: return kKeyUnknown;
    }
  }
  if (final == '~') {
    if (params == "1" || params == "7") return kKeyHome;
    if (params == "2") return kKeyInsert;
    if (params == "3") return kKeyDelete;
    if (params == "4" || params == "8") return kKeyEnd;
    if (params == "5") return kKeyPageUp;
    if (params == "6") return kKeyPageDown;
  }
  return kKeyUnknown;
}

}  // namespace

void KeyDecoder::Feed(unsigned char byte) {
  if (held_.empty()) {
    if (byte == kEsc) {
      held_.push_back(static_cast<char>(byte));
    } else {
      keys_.push_back(byte);
    }
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (held_.size() == 2) {
    if (byte == '[' || byte == 'O') return;  // a CSI or SS3 sequence follows
    TimeOut();  // Esc and a key: no sequence, both keys as they are
    return;
  }
  if (IsFinalByte(byte) && !(held_.size() == 3 && held_[1] == '[' && byte == '[')) {
    Finish(KeyOfSequence(held_.substr(1)));
  }
}

void KeyDecoder::TimeOut() {
  for (char c : held_) keys_.push_back(static_cast<unsigned char>(c));
  held_.clear();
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

void KeyDecoder::Finish(int key) {
  held_.clear();
  keys_.push_back(key);
}

}  // namespace tarvolin

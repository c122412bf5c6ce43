// Turns the bytes a terminal sends for its keys into keys (keys.h), one byte at a time.
//
// A plain byte is a key by itself. Esc starts a sequence (CSI "Esc [", SS3 "Esc O", or Esc
// and a key for Alt); the decoder holds the bytes until the sequence is complete. A lone Esc
// cannot be told from the start of a sequence by its bytes alone: when no further byte comes
// within kEscapeTimeoutMs the caller calls TimeOut, which gives what is held as plain keys.
#pragma once

#include <deque>
#include <string>

namespace tarvolin {

constexpr int kEscapeTimeoutMs = 50;

class KeyDecoder {
 public:
  // Feeds one byte; complete keys become available through HasKey/TakeKey.
  void Feed(unsigned char byte);
  // The bytes held so far make no complete key yet; only the time-out can finish them.
  bool Pending() const { return !held_.empty(); }
  // No more bytes came in time: whatever is held becomes keys as it stands.
  void TimeOut();
  bool HasKey() const { return !keys_.empty(); }
  int TakeKey();
  // Forgets held bytes and decoded keys.
  void Reset();

 private:
  void Finish(int key);
  std::string held_;
  std::deque<int> keys_;
};

}  // namespace tarvolin

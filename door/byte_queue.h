// A ring of kLineQueueSize bytes with a count: the caller line's receive and transmit queues.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "door/line_settings.h"

namespace tarvolin {

class ByteQueue {
 public:
  bool Empty() const { return count_ == 0; }
  bool Full() const { return count_ == bytes_.size(); }
  size_t Count() const { return count_; }
  size_t Room() const { return bytes_.size() - count_; }
  // Appends a byte; the caller makes sure the queue is not full.
  void Push(unsigned char byte) {
    bytes_[(first_ + count_) % bytes_.size()] = byte;
    ++count_;
  }
  // Takes the oldest byte; the caller makes sure the queue is not empty.
  unsigned char Pop() {
    unsigned char byte = bytes_[first_];
    Drop(1);
    return byte;
  }
  // The oldest bytes that lie one after the other in the ring (all of them unless the ring
  // wraps), for handing to the device in one piece.
  std::string_view FirstRun() const {
    size_t run = count_ < bytes_.size() - first_ ? count_ : bytes_.size() - first_;
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + first_, run);
  }
  // Forgets the `n` oldest bytes (n <= Count()).
  void Drop(size_t n) {
    first_ = (first_ + n) % bytes_.size();
    count_ -= n;
  }
  void Clear() { first_ = count_ = 0; }

 private:
  std::array<unsigned char, kLineQueueSize> bytes_{};
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace tarvolin

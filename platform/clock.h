// Monotonic time, the stand-in for the PC timer tick.
#pragma once

#include <cstdint>

namespace tarvolin {

constexpr int kTickMs = 55;  // one tick of the PC timer

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual int64_t NowMs() = 0;
  // Blocks the program for `ms` milliseconds (a fake clock just moves on).
  virtual void SleepMs(int64_t ms) = 0;
};

// Whole ticks since the clock's start.
inline int64_t Ticks(Clock& clock) { return clock.NowMs() / kTickMs; }

}  // namespace tarvolin

// Monotonic time, the stand-in for the PC timer tick, and the wall-clock time for time stamps.
#pragma once

#include <cstdint>

namespace tarvolin {

constexpr int kTickMs = 55;  // one tick of the PC timer

// A moment of the wall clock as the host's local time shows it.
struct LocalTime {
  int year = 1970;
  int month = 1;   // 1 to 12
  int day = 1;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 60 (a leap second)
  int utcOffsetMinutes = 0;  // local time minus UTC: 60 for UTC+01:00, -300 for UTC-05:00
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual int64_t NowMs() = 0;
  // Blocks the program for `ms` milliseconds (a fake clock just moves on).
  virtual void SleepMs(int64_t ms) = 0;
  // The wall clock now, in the host's local time zone. Unlike NowMs it may go back (the
  // clock set, summer time ending).
  virtual LocalTime LocalNow() = 0;
};

// Whole ticks since the clock's start.
inline int64_t Ticks(Clock& clock) { return clock.NowMs() / kTickMs; }

}  // namespace tarvolin

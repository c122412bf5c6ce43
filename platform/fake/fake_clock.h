// The platform's clock for tests.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace tarvolin {

// A clock that moves only when told to, or when the program sleeps or waits on it.
class FakeClock : public Clock {
 public:
  int64_t NowMs() override { return now; }
  void SleepMs(int64_t ms) override { now += ms > 0 ? ms : 0; }
  LocalTime LocalNow() override { return localTime; }
  int64_t now = 1000000;
  LocalTime localTime = {2026, 12, 21, 7, 5, 9, 60};  // what LocalNow gives, never moving
};

}  // namespace tarvolin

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
  int64_t now = 1000000;
};

}  // namespace tarvolin

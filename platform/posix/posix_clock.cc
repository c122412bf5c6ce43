// The monotonic clock and the local wall-clock time of the host.
#include <time.h>

#include <cerrno>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

class PosixClockImpl : public Clock {
 public:
  // Monotonic time does not jump when the wall clock is set, so differences between two readings
  // can time waits.
  int64_t NowMs() override {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }

  void SleepMs(int64_t ms) override {
    if (ms <= 0) return;
    // 1500 ms becomes 1 s and 500,000,000 ns, which keeps the nanoseconds below the one billion
    // nanosleep requires.
    struct timespec wait = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // When a signal interrupts the sleep, nanosleep stores the remaining time in `wait`, so the
    // loop sleeps only the rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }

  LocalTime LocalNow() override {
    time_t now = time(nullptr);
    struct tm local;
    // UTC stands in when local time cannot be worked out.
    if (localtime_r(&now, &local) == nullptr) gmtime_r(&now, &local);
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec, static_cast<int>(local.tm_gmtoff / 60)};
  }
};

}  // namespace

std::unique_ptr<Clock> MakePosixClock() { return std::make_unique<PosixClockImpl>(); }

}  // namespace tarvolin

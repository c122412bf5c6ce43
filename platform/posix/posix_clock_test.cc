// The host's wall clock turned into the local time of time stamps, for moments on both sides
// of January 2038, where a 32-bit time_t ends, and past 2106, where an unsigned one does.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "common/visit_log.h"
#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

// Puts the process in the time zone `zone` (a POSIX TZ text, which needs no zone files) for
// as long as the object lives.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(PosixClock, LocalTimeStaysRightPast2038) {
  struct Case {
    const char* zone;
    int64_t secondsSinceEpoch;
    const char* stamp;
  } cases[] = {
      {"UTC0", 2147483647, "2038-01-19T03:14:07+00:00"},   // the last second of 31 bits
      {"UTC0", 2147483648, "2038-01-19T03:14:08+00:00"},   // the first one past it
      {"UTC0", 4294967296, "2106-02-07T06:28:16+00:00"},   // past 32 bits unsigned
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2224756800, "2040-07-01T14:00:00+02:00"},  // summer time
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2209032000, "2040-01-01T13:00:00+01:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 2209032000, "2040-01-01T07:00:00-05:00"},
  };
  for (const Case& c : cases) {
    TimeZone zone(c.zone);
    EXPECT_EQ(LogTimeStamp(LocalTimeAt(c.secondsSinceEpoch)), c.stamp)
        << c.zone << " at " << c.secondsSinceEpoch;
  }
}

}  // namespace
}  // namespace tarvolin

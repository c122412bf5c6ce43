/*
 * Compares the progress line and the rate and seconds texts with expected strings for given
 * figures, with no clock or terminal involved. The table runs from a transfer that has moved
 * nothing to widths too small for the line; the second test takes the smaller formatters at a
 * unit's border and at zero time.
 */
#include "dsz/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tarvolin {
namespace {

// The time left is the remaining bytes at the average rate so far: in SlowLine 216000 bytes at 240
// B/s take 900 s, shown as 15:00. In LongNameCut 40 columns allow 39 characters and the figures
// take 33, so 6 of the name stay.
TEST(ProgressLine, ShowsDoneOfTotalTheRateAndTheTimeLeftWithinTheWidth) {
  struct Case {
    // Built by a constructor: with the members brace-initialised one by one, GCC 12 at -O3
    // sees the figures' name as possibly uninitialised on the table's clean-up path (it is not).
    Case(const char* caseName, TransferFigures caseFigures, int caseColumns, std::string caseLine)
        : name(caseName), figures(std::move(caseFigures)), columns(caseColumns),
          line(std::move(caseLine)) {}

    const char* name;
    TransferFigures figures;
    int columns;
    std::string line;
  } cases[] = {
      {"Starting", {"PLAYER3.RST", 0, 2097152, 0}, 80, "PLAYER3.RST: 0 of 2097152 bytes, 0 B/s"},
      {"HalfwayFast", {"PLAYER3.RST", 1048576, 2097152, 700}, 80,
       "PLAYER3.RST: 1048576 of 2097152 bytes, 1.4 MB/s, 0:01 left"},
      {"SlowLine", {"PLAYER3.RST", 24000, 240000, 100000}, 80,
       "PLAYER3.RST: 24000 of 240000 bytes, 240 B/s, 15:00 left"},
      {"KilobytesAndHours", {"PLAYER3.RST", 10240, 100000000, 1000}, 80,
       "PLAYER3.RST: 10240 of 100000000 bytes, 10.0 KB/s, 2:42:45 left"},
      {"Done", {"PLAYER3.RST", 2097152, 2097152, 1400}, 80,
       "PLAYER3.RST: 2097152 of 2097152 bytes, 1.4 MB/s, 0:00 left"},
      {"TotalNotKnown", {"PLAYER3.TRN", 5000, std::nullopt, 2000}, 80,
       "PLAYER3.TRN: 5000 of ? bytes, 2.4 KB/s"},
      {"LongNameCut", {std::string(100, 'n') + ".RST", 5, 10, 1000}, 40,
       std::string(6, 'n') + ": 5 of 10 bytes, 5 B/s, 0:01 left"},
      {"NarrowerThanTheFigures", {"PLAYER3.RST", 5, 10, 1000}, 12, ": 5 of 10 b"},
      {"NoWidth", {"PLAYER3.RST", 5, 10, 1000}, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine(c.figures, c.columns), c.line) << c.name;
    // A width of 0 is raised to 1, which asks for an empty line; no size could be below 0.
    EXPECT_LT(ProgressLine(c.figures, c.columns).size(),
              static_cast<size_t>(std::max(c.columns, 1)))
        << c.name;
  }
}

TEST(ProgressLine, RatesAndSeconds) {
  EXPECT_EQ(RateText(2097152, 1400), "1.4 MB/s");
  // 1023 and 1024 bytes in one second lie on either side of the change to KB/s.
  EXPECT_EQ(RateText(1023, 1000), "1023 B/s");
  EXPECT_EQ(RateText(1024, 1000), "1.0 KB/s");
  // With no time elapsed there is nothing to divide by.
  EXPECT_EQ(RateText(5, 0), "0 B/s");
  EXPECT_EQ(SecondsText(1400), "1.4 s");
  EXPECT_EQ(SecondsText(0), "0.0 s");
}

}  // namespace
}  // namespace tarvolin

/*
 * Turns byte counts and milliseconds into the texts of the progress line and the result line.
 * ProgressLine puts its figures together first, with RateText and ClockText for the rate and the
 * time left, and then gives the name what room remains. Nothing is kept between calls.
 */
#include "dsz/progress_line.h"

#include <algorithm>
#include <cstdio>

namespace tarvolin {
namespace {

// Whole seconds as "M:SS", or "H:MM:SS" from an hour on.
std::string ClockText(uint64_t seconds) {
  char text[32];
  if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string RateText(uint64_t bytes, int64_t elapsedMs) {
  if (elapsedMs <= 0) return "0 B/s";
  double perSecond = static_cast<double>(bytes) * 1000.0 / static_cast<double>(elapsedMs);
  char text[48];
  // The unit is chosen before rounding, so a rate of 1023.7 still reads "1024 B/s".
  if (perSecond < 1024.0) {
    std::snprintf(text, sizeof text, "%.0f B/s", perSecond);
  } else if (perSecond < 1024.0 * 1024.0) {
    std::snprintf(text, sizeof text, "%.1f KB/s", perSecond / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB/s", perSecond / (1024.0 * 1024.0));
  }
  return text;
}

std::string SecondsText(int64_t ms) {
  char text[32];
  double seconds = static_cast<double>(std::max<int64_t>(ms, 0)) / 1000.0;
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

std::string ProgressLine(const TransferFigures& figures, int columns) {
  std::string rest = ": " + std::to_string(figures.done) + " of " +
                     (figures.total ? std::to_string(*figures.total) : "?") + " bytes, " +
                     RateText(figures.done, figures.elapsedMs);
  // `done` is the divisor below, and with no time elapsed the estimate would be 0:00 whatever was
  // left.
  if (figures.total && figures.done > 0 && figures.elapsedMs > 0) {
    // The smaller of the two is taken off, so that `left` is 0 and does not wrap around when more
    // than the total has moved.
    uint64_t left = *figures.total - std::min(*figures.total, figures.done);
    // Rounded up: "0:00 left" only when nothing is left.
    uint64_t msLeft = (left * static_cast<uint64_t>(figures.elapsedMs) + figures.done - 1) /
                      figures.done;
    // For 5 of 10 bytes in 1000 ms, msLeft is 5004 / 5 = 1000, and 1999 / 1000 gives 0:01.
    rest += ", " + ClockText((msLeft + 999) / 1000) + " left";
  }
  size_t width = static_cast<size_t>(std::max(columns - 1, 0));
  // When the figures alone fill the width the name becomes empty, and the last cut shortens the
  // figures.
  std::string name = figures.name.substr(0, width > rest.size() ? width - rest.size() : 0);
  return (name + rest).substr(0, width);
}

}  // namespace tarvolin

/*
 * Turns the idle setting and the drop file's time left into one wait limit. SecondsLeftOf tries
 * the seconds text first and the minutes text second, with 0 standing for unknown throughout.
 * KeyWaitLimitMs then takes the shorter of the limits that are set.
 */
#include "door/idle_limit.h"

#include <charconv>

#include "common/seconds_setting.h"

namespace tarvolin {
namespace {

// Keeps the later products within int64_t: 999999999 minutes is 59999999940 seconds, and a
// thousand times that still fits.
constexpr size_t kMostTimeLeftDigits = 9;

// True for empty text as well, which lets ".5" and "5." pass below.
bool AllDigits(const Text& text) {
  return text.find_first_not_of("0123456789") == Text::npos;
}

// The whole number of `digits` (all digits, at most kMostTimeLeftDigits; empty is 0).
int64_t NumberOf(const Text& digits) {
  int64_t number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

// Seconds written as WWIV writes them: blanks, digits, an optional point and fraction, blanks.
// 0 for anything else.
int64_t SecondsOfTimeLeft(const Text& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == Text::npos) return 0;
  size_t last = text.find_last_not_of(" \t");
  Text number = text.substr(first, last - first + 1);
  size_t point = number.find('.');
  Text whole = number.substr(0, point);
  // A second point stays in the fraction and fails the digit check, so "1.2.3" gives 0.
  Text fraction = point == Text::npos ? Text() : number.substr(point + 1);
  if (!AllDigits(whole) || !AllDigits(fraction) || whole.size() > kMostTimeLeftDigits ||
      whole.size() + fraction.size() == 0) {
    return 0;
  }
  int64_t seconds = NumberOf(whole);
  // "0.50" becomes 1, because 0 would read as no time given.
  if (seconds == 0 && fraction.find_first_not_of('0') != Text::npos) seconds = 1;
  return seconds;
}

int64_t SecondsOfMinutesLeft(const Text& text) {
  if (text.empty() || !AllDigits(text) || text.size() > kMostTimeLeftDigits) return 0;
  return NumberOf(text) * 60;
}

}  // namespace

std::optional<int> IdleSecondsOf(const std::optional<Text>& setting) {
  if (!setting) return kDefaultIdleSeconds;
  return SecondsSettingOf(*setting, kMostIdleSeconds);
}

int64_t SecondsLeftOf(const DropInfo& drop) {
  if (int64_t seconds = SecondsOfTimeLeft(drop.secondsLeft)) return seconds;
  return SecondsOfMinutesLeft(drop.minutesLeft);
}

int64_t KeyWaitLimitMs(int idleSeconds, int64_t secondsLeft) {
  int64_t seconds = idleSeconds;
  // With 300 idle seconds and 120 left the limit is 120000 ms; with both 0 it is -1.
  if (secondsLeft > 0 && (seconds == 0 || secondsLeft < seconds)) seconds = secondsLeft;
  return seconds == 0 ? -1 : seconds * 1000;
}

}  // namespace tarvolin

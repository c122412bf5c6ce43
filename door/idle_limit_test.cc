/*
 * Runs tables of settings, drop file values and limits through the three functions of
 * idle_limit.h, with accepted and refused values side by side at the bounds.
 */
#include "door/idle_limit.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(IdleLimit, TheSettingIsAWholeNumberOfSecondsUpToADay) {
  // "86401" has an allowed length and is refused for its value, while "000001" is refused for its
  // six digits although it is only 1.
  struct Case {
    std::optional<Text> setting;
    std::optional<int> seconds;
  } cases[] = {
      {std::nullopt, 300}, {"0", 0},           {"1", 1},           {"300", 300},
      {"00300", 300},      {"86400", 86400},   {"86401", std::nullopt},
      {"99999", std::nullopt}, {"000001", std::nullopt}, {"-1", std::nullopt},
      {"+5", std::nullopt}, {"abc", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt},
      {"", std::nullopt},  {"1.5", std::nullopt}, {"5\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdleSecondsOf(c.setting), c.seconds) << "\"" << c.setting.value_or("(unset)") << "\"";
  }
}

TEST(IdleLimit, TheTimeLeftComesFromEitherDropFile) {
  // Each row fills at most one of the two fields. " 1234.99 " is rounded down to 1234, but "0.25"
  // and ".5" give 1. Nine digits before the point still count, as in "999999999.00"; the ten of
  // "1234567890" give 0 in either field.
  struct Case {
    const char* chainLine16;  // CHAIN.TXT
    const char* minutesLeft;  // DOOR32.SYS
    int64_t seconds;
  } cases[] = {
      {"    1234.00", "", 1234}, {"1234", "", 1234},      {" 1234.99 ", "", 1234},
      {"\t60.5\t", "", 60},    {"0.25", "", 1},         {".5", "", 1},
      {"7.", "", 7},           {"999999999.00", "", 999999999},
      {"0.00", "", 0},         {"0", "", 0},            {"-5.00", "", 0},
      {"", "", 0},             {"   ", "", 0},         {".", "", 0},
      {"12 34", "", 0},        {"1.2.3", "", 0},        {"abc", "", 0},
      {"1e3", "", 0},          {"1234567890", "", 0},
      {"", "45", 2700},        {"", "1", 60},          {"", "0", 0},
      {"", "-3", 0},           {"", "4.5", 0},          {"", "x", 0},
      {"", "1234567890", 0},
  };
  for (const Case& c : cases) {
    DropInfo drop;
    drop.secondsLeft = c.chainLine16;
    drop.minutesLeft = c.minutesLeft;
    // The quotes make blanks and tabs at the ends of a failing value visible.
    EXPECT_EQ(SecondsLeftOf(drop), c.seconds) << "\"" << c.chainLine16 << "\" / \"" << c.minutesLeft << "\"";
  }
}

TEST(IdleLimit, TheTimeLeftCapsTheLimitAndStandsInForNone) {
  // With a limit of 300, 60 seconds left shorten it and 3000 leave it alone. With 0, the 90
  // seconds left become the limit, and 0 for both gives -1.
  struct Case {
    int idleSeconds;
    int64_t secondsLeft;
    int64_t limitMs;
  } cases[] = {
      {300, 0, 300000}, {300, 60, 60000}, {300, 300, 300000}, {300, 3000, 300000},
      {0, 0, -1},       {0, 90, 90000},   {86400, 999999999, 86400000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyWaitLimitMs(c.idleSeconds, c.secondsLeft), c.limitMs)
        << c.idleSeconds << " s, " << c.secondsLeft << " s left";
  }
}

}  // namespace
}  // namespace tarvolin

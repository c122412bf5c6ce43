/*
 * Checks which caller-line texts give a port and speed and which are refused, and separately which
 * speeds a line can be opened at. Each row of the case table becomes one test that passes its text
 * to ReadLineSpec and compares the outcome. The speed check stands apart because reading accepts
 * numbers, such as 14400, that a serial port then refuses.
 */
#include "door/line_settings.h"

#include <gtest/gtest.h>

#include "platform/line_speeds.h"
#include "tests/case_name.h"

namespace tarvolin {
namespace {

struct SpecCase {
  const char* name;
  std::string lineSpec;
  int port;   // 0: not a LineSpec
  int speed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in SpecCase's namespace.
void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name; }

class LineSpecReading : public testing::TestWithParam<SpecCase> {};

TEST_P(LineSpecReading, GivesPortAndSpeedOrNothing) {
  std::optional<LineSettings> settings = ReadLineSpec(GetParam().lineSpec);
  if (GetParam().port == 0) {
    EXPECT_FALSE(settings.has_value());
    return;
  }
  // Fatal on failure, so the dereferences below never touch an empty optional.
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->port, GetParam().port);
  EXPECT_EQ(settings->speed, GetParam().speed);
}

// 1000000000 fits an unsigned int and is refused by the 999999999 limit, while the twenty-digit
// number already fails in from_chars. Blanks are dropped only after the colon, so "COM 1:" does
// not match.
const SpecCase kSpecCases[] = {
    {"AsTheDoorBuildsIt", "COM1: 2400,N,8,1", 1, 2400},
    {"WithoutTheBlankAfterTheColon", "COM1:2400,N,8,1", 1, 2400},
    {"SecondPortLowerCase", "com2: 19200,n,8,1", 2, 19200},
    {"BlanksAndTabsIgnoredEverywhere", "COM1: 2 4\t00 , N ,8 , 1 ", 1, 2400},
    {"SpeedFollowedByABlank", "COM1: 9600 ,N,8,1", 1, 9600},
    {"EmptySpeedIs300", "COM1: ,N,8,1", 1, 300},
    {"SpeedOutsideTheTableStillReads", "COM1: 14400,N,8,1", 1, 14400},
    {"ZeroReads", "COM1: 0,N,8,1", 1, 0},
    {"AboveSixteenBits", "COM1: 115200,N,8,1", 1, 115200},
    {"LargestNumber", "COM1: 999999999,N,8,1", 1, 999999999},
    {"ThirdPort", "COM3: 2400,N,8,1", 0, 0},
    {"PortZero", "COM0: 2400,N,8,1", 0, 0},
    {"BlankBeforeTheDigit", "COM 1: 2400,N,8,1", 0, 0},
    {"BlankAfterTheDigit", "COM1 : 2400,N,8,1", 0, 0},
    {"TwoDigits", "COM01: 2400,N,8,1", 0, 0},
    {"NoColon", "COM1 2400,N,8,1", 0, 0},
    {"NotASerialPort", "LPT1: 2400,N,8,1", 0, 0},
    {"LetterInTheSpeed", "COM1: 24OO,N,8,1", 0, 0},
    {"MinusSign", "COM1: -2400,N,8,1", 0, 0},
    {"PlusSign", "COM1: +2400,N,8,1", 0, 0},
    {"TenDigits", "COM1: 1000000000,N,8,1", 0, 0},
    {"HugeNumber", "COM1: 99999999999999999999,N,8,1", 0, 0},
    {"OtherParity", "COM1: 2400,E,8,1", 0, 0},
    {"MoreFieldsFromACommaInTheSpeed", "COM1: 2400,N,8,1,N,8,1", 0, 0},
    {"TooFewFields", "COM1: 2400", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineSpecReading, testing::ValuesIn(kSpecCases), CaseName());

TEST(LineSpec, SpeedTableOnASerialPortAnySpeedElsewhere) {
  for (int speed : {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600,
                    115200}) {
    EXPECT_TRUE(SpeedOpensLine(speed, true)) << speed;
  }
  // Speeds a serial port refuses, yet a line without a speed of its own takes, even 0.
  for (int speed : {0, 50, 200, 14400, 28800, 65535, 230400}) {
    EXPECT_FALSE(SpeedOpensLine(speed, true)) << speed;
    EXPECT_TRUE(SpeedOpensLine(speed, false)) << speed;
  }
}

}  // namespace
}  // namespace tarvolin

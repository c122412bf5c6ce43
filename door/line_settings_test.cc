/*
 * Checks which texts ReadLineSpec takes, and separately which speeds SpeedInTable takes. One test
 * body runs over all of kSpecCases. The two questions are kept apart: 38400 reads as a speed here
 * and is still not in the table.
 */
#include "door/line_settings.h"

#include <gtest/gtest.h>

#include "platform/line_speeds.h"

namespace tarvolin {
namespace {

struct SpecCase {
  const char* name;
  std::string lineSpec;
  int port;   // 0: not a LineSpec
  int speed;
};

// GoogleTest finds this overload by its argument type and shows the case's name instead of its raw
// bytes.
void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name; }

class LineSpecReading : public testing::TestWithParam<SpecCase> {};

TEST_P(LineSpecReading, GivesPortAndSpeedOrNothing) {
  std::optional<LineSettings> settings = ReadLineSpec(GetParam().lineSpec);
  if (GetParam().port == 0) {
    EXPECT_FALSE(settings.has_value());
    return;
  }
  // ASSERT ends the test here, so an empty optional is not dereferenced below.
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->port, GetParam().port);
  EXPECT_EQ(settings->speed, GetParam().speed);
}

// Blanks are dropped only after the colon, so "COM 1:" and "COM01:" fail on their first five
// characters. "24OO" has letters after 24, where the number stops short of the field's end. 65536
// is refused by the bound, and the twenty-digit number does not even fit the unsigned value.
const SpecCase kSpecCases[] = {
    {"AsTheDoorBuildsIt", "COM1: 2400,N,8,1", 1, 2400},
    {"WithoutTheBlankAfterTheColon", "COM1:2400,N,8,1", 1, 2400},
    {"SecondPortLowerCase", "com2: 19200,n,8,1", 2, 19200},
    {"BlanksAndTabsIgnoredEverywhere", "COM1: 2 4\t00 , N ,8 , 1 ", 1, 2400},
    {"SpeedFollowedByABlank", "COM1: 9600 ,N,8,1", 1, 9600},
    {"EmptySpeedIs300", "COM1: ,N,8,1", 1, 300},
    {"SpeedOutsideTheTableStillReads", "COM1: 38400,N,8,1", 1, 38400},
    {"LargestNumber", "COM1: 65535,N,8,1", 1, 65535},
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
    {"NumberAbove65535", "COM1: 65536,N,8,1", 0, 0},
    {"HugeNumber", "COM1: 99999999999999999999,N,8,1", 0, 0},
    {"OtherParity", "COM1: 2400,E,8,1", 0, 0},
    {"MoreFieldsFromACommaInTheSpeed", "COM1: 2400,N,8,1,N,8,1", 0, 0},
    {"TooFewFields", "COM1: 2400", 0, 0},
};

// The case names become part of the test names, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LineSpecReading, testing::ValuesIn(kSpecCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineSpec, SpeedTable) {
  for (int speed : {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200}) {
    EXPECT_TRUE(SpeedInTable(speed)) << speed;
  }
  for (int speed : {0, 50, 200, 14400, 38400, 57600, 65535}) {
    EXPECT_FALSE(SpeedInTable(speed)) << speed;
  }
}

}  // namespace
}  // namespace tarvolin

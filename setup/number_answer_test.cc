/*
 * Feeds a table of answer lines to ReadNumberAnswer and compares the verdict and, for lines that
 * make a number, the exact value. One parameterised test holds the checks, and a row of the table
 * makes one test, so new behaviour is covered by adding a row. The rows follow the reader's own
 * steps: decimal and & forms, type marks, range, then lines that are not one number.
 */
#include "setup/number_answer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "tests/case_name.h"

namespace tarvolin {
namespace {

constexpr NumberVerdict kValue = NumberVerdict::kValue;
constexpr NumberVerdict kRedo = NumberVerdict::kRedo;
constexpr NumberVerdict kOverflow = NumberVerdict::kOverflow;
constexpr NumberVerdict kTypeMismatch = NumberVerdict::kTypeMismatch;

struct NumberCase {
  const char* name;
  std::string line;
  NumberVerdict verdict;
  float value;  // when the verdict is kValue
};

// googletest finds this by the argument's type, so it must stay in NumberCase's namespace. A
// failing case then shows its name instead of the bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class NumberAnswers : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberAnswers, ReadAsTheAnswer) {
  NumberAnswer answer = ReadNumberAnswer(GetParam().line);
  EXPECT_EQ(answer.verdict, GetParam().verdict);
  if (GetParam().verdict == kValue) {
    // Compared without tolerance, so a value must be the very float expected: 16777217 lies
    // halfway between two floats and has to come out as 16777216.
    EXPECT_EQ(answer.value, GetParam().value);
    // -0 equals 0 in the comparison above, so only the sign bit can tell them apart; "-0" and a
    // lone "-" depend on this.
    EXPECT_FALSE(answer.value == 0 && std::signbit(answer.value)) << "no negative zero";
  }
}

// Some rows pin the order of the checks. "1E39,1" is a redo although its first number overflows,
// and "1E39%" overflows before its mark is looked at. "2147483647&" is accepted because the mark
// is checked on the typed digits, while the float is already 2147483648. "- 1 . 5 E 1" gives
// digits 15 with scale 1 + 1 - 2 = 0, so -15. "0E99999" has no digits left once its zeros are
// stripped, so its exponent cannot overflow. For verdicts other than kValue the last column is not
// compared.
const NumberCase kNumberCases[] = {
    // Decimal numbers.
    {"EmptyLineIsZero", "", kValue, 0},
    {"AllBlankLineIsZero", "   ", kValue, 0},
    {"Whole", "3", kValue, 3},
    {"BlanksAround", "  3  ", kValue, 3},
    {"Fraction", "2.5", kValue, 2.5f},
    {"BlanksInsideAreIgnored", "2 3", kValue, 23},
    {"BlanksBetweenEveryCharacter", "- 1 . 5 E 1", kValue, -15},
    {"Negative", "-3", kValue, -3},
    {"PlusSign", "+4", kValue, 4},
    {"LeadingPoint", ".5", kValue, 0.5f},
    {"TrailingPoint", "5.", kValue, 5},
    {"LoneSignIsZero", "-", kValue, 0},
    {"LonePointIsZero", ".", kValue, 0},
    {"NegativeZeroIsZero", "-0", kValue, 0},
    {"ExponentE", "1E3", kValue, 1000},
    {"ExponentLowerCaseNegative", "1e-2", kValue, 0.01f},
    {"ExponentD", "2.5D2", kValue, 250},
    {"ExponentLowerCaseDWithPlus", "1d+1", kValue, 10},
    {"ExponentWithoutDigits", "1E", kValue, 1},
    {"RoundedToSinglePrecision", "16777217", kValue, 16777216},
    {"TenthRoundedOnceToSingle", "0.1", kValue, 0.1f},
    {"ManyDigits", "3.14159265358979", kValue, 3.14159265f},
    {"LeadingZeros", "000000000000000000000000000000042", kValue, 42},
    {"NearTheTopOfTheRange", "3.4E38", kValue, 3.4E38f},
    {"TopOfTheRange", "3.4028235E38", kValue, FLT_MAX},
    {"TinyIsZero", "1E-99999", kValue, 0},
    {"ZeroWithAHugeExponent", "0E99999", kValue, 0},
    // Whole numbers in hexadecimal and octal.
    {"HexFFFFIsMinusOne", "&HFFFF", kValue, -1},
    {"HexLowerCase", "&hff", kValue, 255},
    {"Hex7FFF", "&H7FFF", kValue, 32767},
    {"Hex8000IsNegative16Bit", "&H8000", kValue, -32768},
    {"HexAbove16BitsIs32Bit", "&H10000", kValue, 65536},
    {"Hex32BitsAllOnes", "&HFFFFFFFF", kValue, -1},
    {"HexLargest32BitRounded", "&H7FFFFFFF", kValue, 2147483648.0f},
    {"HexBeyond32Bits", "&H100000000", kOverflow, 0},
    {"OctalWithO", "&O17", kValue, 15},
    {"OctalWithAmpersandAlone", "&17", kValue, 15},
    {"Octal177777IsMinusOne", "&o177777", kValue, -1},
    {"AmpersandWithoutDigitsIsZero", "&H", kValue, 0},
    {"HexWithBlankInside", "&H1 0", kRedo, 0},
    {"HexWithBadDigit", "&HG", kRedo, 0},
    {"OctalWithNine", "&9", kRedo, 0},
    {"SignBeforeAmpersand", "-&H1", kRedo, 0},
    // Type marks.
    {"SingleMark", "1.5!", kValue, 1.5f},
    {"DoubleMark", "12#", kValue, 12},
    {"IntegerMark", "12%", kValue, 12},
    {"LongMark", "12&", kValue, 12},
    {"BlankBeforeMark", "12 %", kValue, 12},
    {"IntegerMarkTop", "32767%", kValue, 32767},
    {"IntegerMarkBottom", "-32768%", kValue, -32768},
    {"IntegerMarkAboveRange", "32768%", kTypeMismatch, 0},
    {"IntegerMarkOnFraction", "1.5%", kTypeMismatch, 0},
    {"IntegerMarkOnWholeWithExponent", "1E2%", kValue, 100},
    {"IntegerMarkOnWholeWithPoint", "7.0%", kValue, 7},
    {"LongMarkTop", "2147483647&", kValue, 2147483648.0f},
    {"LongMarkAboveRange", "2147483648&", kTypeMismatch, 0},
    {"LongMarkOnFraction", "0.5&", kTypeMismatch, 0},
    {"HexWithIntegerMark", "&HFFFF%", kValue, -1},
    {"Hex32BitWithIntegerMark", "&H10000%", kTypeMismatch, 0},
    {"MarkWithoutNumber", "%", kRedo, 0},
    {"TwoMarks", "12%%", kRedo, 0},
    // Out of range.
    {"Overflow", "1E39", kOverflow, 0},
    {"NegativeOverflow", "-1E39", kOverflow, 0},
    {"JustAboveTheRange", "3.5E38", kOverflow, 0},
    {"OverflowWithD", "1D39", kOverflow, 0},
    {"HugeExponent", "1E99999999999999999999", kOverflow, 0},
    {"OverflowComesBeforeTheMark", "1E39%", kOverflow, 0},
    // Not one number.
    {"Letters", "abc", kRedo, 0},
    {"ExponentWithoutMantissa", "E5", kRedo, 0},
    {"TwoItems", "3,4", kRedo, 0},
    {"TrailingComma", "3,", kRedo, 0},
    {"SecondPoint", "1.2.3", kRedo, 0},
    {"LettersAfterDigits", "12abc", kRedo, 0},
    {"NotOneNumberComesBeforeOverflow", "1E39,1", kRedo, 0},
};

// Without this the suite would have no cases to run. ValuesIn takes the whole array, so the count
// never needs updating.
INSTANTIATE_TEST_SUITE_P(Cases, NumberAnswers, testing::ValuesIn(kNumberCases), CaseName());

}  // namespace
}  // namespace tarvolin

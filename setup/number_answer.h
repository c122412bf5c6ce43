// Reading an accepted answer line as one number answer.
#pragma once

#include <string_view>

namespace tarvolin {

enum class NumberVerdict {
  kValue,         // the line makes one number: `value`
  kRedo,          // the line is not one number (more than one item, other characters)
  kOverflow,      // the number is beyond the single-precision range
  kTypeMismatch,  // the number does not fit the type its mark asks for
};

struct NumberAnswer {
  NumberVerdict verdict = NumberVerdict::kValue;
  float value = 0;  // when verdict is kValue
};

// The number answer the line makes, rounded to single precision. Blanks (20h) before and
// after the number are skipped, and an empty or all-blank line gives 0.
//
// A decimal number is an optional sign, digits with at most one point, and an optional
// exponent (E or D in either case, an optional sign, digits); blanks between its characters
// are ignored, and one without digits is 0. &H and hexadecimal digits, or &O or & and octal
// digits, give a whole number, with no blanks inside: up to FFFFh it is a signed 16-bit number
// (&HFFFF is -1), up to FFFFFFFFh a signed 32-bit one; more than 32 bits is kOverflow. One type
// mark may follow: ! and # take any value, % only a whole number from -32768 to 32767 and &
// only a whole number that fits 32 bits signed, else kTypeMismatch. A value beyond the
// single-precision range is kOverflow. Anything else left on the line is kRedo, which is
// decided first, then kOverflow, then kTypeMismatch.
NumberAnswer ReadNumberAnswer(std::string_view line);

}  // namespace tarvolin

// Fuzzes the reading of a number answer (ReadNumberAnswer) from an answer line.
//
// Input: the answer line.
//
// Properties: the verdict is a value or one of the three outcomes (asked again, Overflow,
// Type mismatch), a value is finite and never a negative zero, and an outcome carries no
// value; blanks around the line change nothing, nor, outside the & forms, blanks anywhere;
// a minus sign before a decimal number negates its value; a comma after any line has it asked
// again; a plain decimal number is the standard library's single-precision reading of it
// (Overflow where that is beyond the range); &H and &O numbers are their 16- or 32-bit
// signed values; a number with the % mark is a whole number from -32768 to 32767.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/property.h"
#include "setup/number_answer.h"

namespace tarvolin {
namespace {

bool Same(const NumberAnswer& a, const NumberAnswer& b) {
  return a.verdict == b.verdict && std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string WithoutBlanks(const std::string& line) {
  std::string result;
  for (char c : line) {
    if (c != ' ') result += c;
  }
  return result;
}

// A plain decimal number: an optional sign, digits with at most one point (at least one
// digit), an optional exponent with digits, an optional ! or # mark. Its text for strtof, with
// D made E and the mark left out; empty when `text` is not such a number.
std::string PlainDecimal(const std::string& text) {
  size_t at = 0;
  std::string number;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
  bool digits = false;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (IsDigit(text[at])) {
      digits = true;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += text[at];
  }
  if (!digits) return "";
  if (at < text.size() && std::string("EeDd").find(text[at]) != std::string::npos) {
    number += 'E';
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
    if (at == text.size() || !IsDigit(text[at])) return "";
    while (at < text.size() && IsDigit(text[at])) number += text[at++];
  }
  if (at < text.size() && (text[at] == '!' || text[at] == '#')) ++at;
  return at == text.size() ? number : "";
}

void CheckPlainDecimal(const std::string& number, const NumberAnswer& answer) {
  errno = 0;
  float expected = std::strtof(number.c_str(), nullptr);
  if (std::isinf(expected)) {
    Require(answer.verdict == NumberVerdict::kOverflow, "beyond the range is Overflow");
    return;
  }
  Require(answer.verdict == NumberVerdict::kValue, "a plain decimal number is a value");
  bool tiny = expected == 0 || std::fpclassify(expected) == FP_SUBNORMAL;
  Require(answer.value == expected || (tiny && answer.value == 0),
          "a plain decimal number is rounded to single precision");
}

// &H (or &O, or & alone) and digits, nothing else: the 16- or 32-bit signed value.
void CheckWholeForm(const std::string& line, const NumberAnswer& answer) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos || line[start] != '&') return;
  size_t end = line.find_last_not_of(' ') + 1;
  std::string form = line.substr(start + 1, end - start - 1);
  int base = 8;
  if (!form.empty() && (form[0] == 'H' || form[0] == 'h')) {
    base = 16;
    form.erase(0, 1);
  } else if (!form.empty() && (form[0] == 'O' || form[0] == 'o')) {
    form.erase(0, 1);
  }
  if (form.empty()) return;
  const std::string digits = base == 16 ? "0123456789ABCDEFabcdef" : "01234567";
  if (form.find_first_not_of(digits) != std::string::npos) return;
  uint64_t value = std::strtoull(form.c_str(), nullptr, base);  // ULLONG_MAX when too long
  if (value > 0xFFFFFFFFu) {
    Require(answer.verdict == NumberVerdict::kOverflow, "more than 32 bits is Overflow");
    return;
  }
  int64_t whole = value <= 0xFFFF ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
  Require(answer.verdict == NumberVerdict::kValue, "an & number of 32 bits is a value");
  Require(answer.value == static_cast<float>(whole), "an & number is signed 16 or 32 bits");
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  std::string line(reinterpret_cast<const char*>(data), size);
  NumberAnswer answer = ReadNumberAnswer(line);

  switch (answer.verdict) {
    case NumberVerdict::kValue:
      Require(std::isfinite(answer.value), "a value is finite");
      Require(!(answer.value == 0 && std::signbit(answer.value)), "no negative zero");
      break;
    case NumberVerdict::kRedo:
    case NumberVerdict::kOverflow:
    case NumberVerdict::kTypeMismatch:
      Require(answer.value == 0, "an outcome carries no value");
      break;
    default:
      Require(false, "a value or one of the three outcomes");
  }
  Require(Same(ReadNumberAnswer("  " + line + " "), answer), "blanks around change nothing");
  Require(ReadNumberAnswer(line + ",").verdict == NumberVerdict::kRedo,
          "a comma after the number has it asked again");

  if (line.find('&') == std::string::npos) {
    std::string compact = WithoutBlanks(line);
    Require(Same(ReadNumberAnswer(compact), answer), "blanks inside a decimal number are ignored");
    if (!compact.empty() && (IsDigit(compact[0]) || compact[0] == '.') &&
        compact.find('%') == std::string::npos) {
      NumberAnswer negated = ReadNumberAnswer("-" + line);
      Require(negated.verdict == answer.verdict, "a minus sign keeps the verdict");
      Require(negated.value == -answer.value, "a minus sign negates the value");
    }
    std::string number = PlainDecimal(compact);
    if (!number.empty()) CheckPlainDecimal(number, answer);
  }
  CheckWholeForm(line, answer);

  if (answer.verdict == NumberVerdict::kValue) {
    size_t last = line.find_last_not_of(' ');
    if (last != std::string::npos && line[last] == '%') {
      Require(answer.value == std::trunc(answer.value) && answer.value >= -32768 &&
                  answer.value <= 32767,
              "the % mark takes a whole number from -32768 to 32767");
    }
  }
  return 0;
}

#include "setup/number_answer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/hex_digit.h"

namespace tarvolin {
namespace {

// A number exactly as typed: (negative ? -1 : 1) * digits * 10^scale, the digits without
// leading or trailing zeros (none for zero).
struct Exact {
  bool negative = false;
  std::string digits;
  int64_t scale = 0;
  bool tooLong = false;  // an & number of more than 32 bits
};

// Exponents beyond this are all alike: far outside the single-precision range.
constexpr int64_t kExponentLimit = 1000000;
constexpr int kLargestDecimalOrder = 39;  // 1E39 and above overflow; FLT_MAX is about 3.4E38
constexpr int kSmallestDecimalOrder = -50;  // below 1E-50 a value is 0 in single precision

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsTypeMark(int c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

void Normalise(Exact& number) {
  size_t first = number.digits.find_first_not_of('0');
  if (first == std::string::npos) {
    number.digits.clear();
    number.scale = 0;
    return;
  }
  number.digits.erase(0, first);
  size_t last = number.digits.find_last_not_of('0');
  number.scale += static_cast<int64_t>(number.digits.size() - last - 1);
  number.digits.erase(last + 1);
}

// Reads the line from `at`, one answer's characters after another.
class Scanner {
 public:
  Scanner(std::string_view line, size_t at) : line_(line), at_(at) {}
  // The next character, -1 at the end of the line.
  int Peek() const { return at_ < line_.size() ? static_cast<unsigned char>(line_[at_]) : -1; }
  // The same after skipping blanks.
  int PeekAfterBlanks() {
    while (Peek() == ' ') ++at_;
    return Peek();
  }
  void Next() { ++at_; }
  bool AtEndAfterBlanks() { return PeekAfterBlanks() == -1; }

 private:
  std::string_view line_;
  size_t at_;
};

// A decimal number, blanks between its characters ignored. *started is false when the line
// does not begin with a sign, a digit or a point (then nothing is taken).
Exact ScanDecimal(Scanner& scan, bool* started) {
  Exact number;
  *started = false;
  int c = scan.PeekAfterBlanks();
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    *started = true;
    scan.Next();
  }
  bool point = false;
  int64_t digitsBeforePoint = 0;
  for (c = scan.PeekAfterBlanks();; c = scan.PeekAfterBlanks()) {
    if (IsDigit(c)) {
      number.digits += static_cast<char>(c);
    } else if (c == '.' && !point) {
      point = true;
      digitsBeforePoint = static_cast<int64_t>(number.digits.size());
    } else {
      break;
    }
    *started = true;
    scan.Next();
  }
  if (!point) digitsBeforePoint = static_cast<int64_t>(number.digits.size());
  int64_t exponent = 0;
  if (*started && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
    scan.Next();
    bool negativeExponent = false;
    c = scan.PeekAfterBlanks();
    if (c == '+' || c == '-') {
      negativeExponent = c == '-';
      scan.Next();
    }
    for (c = scan.PeekAfterBlanks(); IsDigit(c); c = scan.PeekAfterBlanks()) {
      exponent = std::min(exponent * 10 + (c - '0'), kExponentLimit);
      scan.Next();
    }
    if (negativeExponent) exponent = -exponent;
  }
  number.scale = exponent + digitsBeforePoint - static_cast<int64_t>(number.digits.size());
  Normalise(number);
  return number;
}

int DigitValue(int c, int base) {
  int value = HexDigitValue(c);
  return value < base ? value : -1;
}

// A whole number of the & forms, the scanner on its "&"; no blanks inside.
Exact ScanWhole(Scanner& scan) {
  scan.Next();
  int base = 8;
  if (scan.Peek() == 'H' || scan.Peek() == 'h') {
    base = 16;
    scan.Next();
  } else if (scan.Peek() == 'O' || scan.Peek() == 'o') {
    scan.Next();
  }
  Exact number;
  uint64_t value = 0;
  for (int digit; (digit = DigitValue(scan.Peek(), base)) >= 0; scan.Next()) {
    if (!number.tooLong) value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) number.tooLong = true;
  }
  int64_t whole = value <= 0xFFFF ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
  number.negative = whole < 0;
  number.digits = std::to_string(whole < 0 ? -whole : whole);
  Normalise(number);
  return number;
}

// The number as a whole number when it is one of at most ten digits, else false.
bool WholeValue(const Exact& number, int64_t* value) {
  if (number.scale < 0) return false;
  if (static_cast<int64_t>(number.digits.size()) + number.scale > 10) return false;
  int64_t whole = number.digits.empty() ? 0 : std::stoll(number.digits);
  for (int64_t i = 0; i < number.scale; ++i) whole *= 10;
  *value = number.negative ? -whole : whole;
  return true;
}

bool FitsMark(const Exact& number, int mark) {
  if (mark != '%' && mark != '&') return true;
  int64_t whole = 0;
  if (!WholeValue(number, &whole)) return false;
  if (mark == '%') return whole >= -32768 && whole <= 32767;
  return whole >= INT32_MIN && whole <= INT32_MAX;
}

// The number rounded to single precision; false when it is beyond the range.
bool SingleValue(const Exact& number, float* value) {
  *value = 0;
  if (number.digits.empty()) return true;
  int64_t order = static_cast<int64_t>(number.digits.size()) + number.scale;
  if (order > kLargestDecimalOrder) return false;
  if (order < kSmallestDecimalOrder) return true;
  std::string text = number.digits + "e" + std::to_string(number.scale);
  float parsed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  (void)end;
  if (error == std::errc::result_out_of_range) return order <= 0;  // tiny values are 0
  if (std::isinf(parsed)) return false;
  *value = number.negative ? -parsed : parsed;
  return true;
}

}  // namespace

NumberAnswer ReadNumberAnswer(std::string_view line) {
  Scanner scan(line, 0);
  int first = scan.PeekAfterBlanks();
  if (first == -1) return {NumberVerdict::kValue, 0};
  Exact number;
  int mark = 0;
  if (first == '&') {
    number = ScanWhole(scan);
    if (IsTypeMark(scan.Peek())) {
      mark = scan.Peek();
      scan.Next();
    }
  } else {
    bool started = false;
    number = ScanDecimal(scan, &started);
    if (started && IsTypeMark(scan.PeekAfterBlanks())) {
      mark = scan.Peek();
      scan.Next();
    }
  }
  if (!scan.AtEndAfterBlanks()) return {NumberVerdict::kRedo, 0};
  float value = 0;
  if (number.tooLong || !SingleValue(number, &value)) return {NumberVerdict::kOverflow, 0};
  if (!FitsMark(number, mark)) return {NumberVerdict::kTypeMismatch, 0};
  return {NumberVerdict::kValue, value == 0 ? 0.0f : value};
}

}  // namespace tarvolin

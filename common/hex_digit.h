// The value of a hexadecimal digit, for the readers of numbers and of protocol headers.
#pragma once

namespace tarvolin {

// 0 to 15 for 0 to 9, A to F and a to f; -1 for any other value (another byte, an end of input).
constexpr int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace tarvolin

// Fuzzes the reading of a LineSpec, the text the caller line is opened from (ReadLineSpec).
//
// Input: byte 0 chooses the form. Even: the rest is the LineSpec as it stands. Odd: the rest,
// cut at its first NUL, is the port and the speed from the drop file, which the door joins
// into "COM" + port + ": " + speed + ",N,8,1".
//
// Properties: an accepted text begins with COM1: or COM2: in either case, names port 1 or 2
// and a speed of at most 999999999 (nine digits), with the fixed time-outs; letters count in
// either case and blanks and tabs after the colon count for nothing; the plain form of an
// accepted LineSpec reads the same; the door's LineSpec is accepted exactly when the port is 1
// or 2 and the speed, blanks and tabs left out, is empty (300) or decimal digits up to
// 999999999.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/text.h"
#include "door/line_settings.h"
#include "fuzz/property.h"
#include "platform/codecs/ascii_case.h"

namespace tarvolin {
namespace {

constexpr int kMostSpeed = 999999999;  // nine digits, the most the door's line takes

bool Same(const std::optional<LineSettings>& a, const std::optional<LineSettings>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->port == b->port && a->speed == b->speed);
}

// The text with blanks and tabs after its fifth byte left out, or put in after each byte.
Text WithoutBlanks(const Text& text) {
  Text result = text.substr(0, 5);
  for (size_t i = 5; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\t') result += text[i];
  }
  return result;
}
Text WithBlanks(const Text& text) {
  Text result = text.substr(0, 5);
  for (size_t i = 5; i < text.size(); ++i) result += Text(1, text[i]) + (i % 2 ? " " : "\t");
  return result;
}

void CheckAnyText(const Text& text) {
  std::optional<LineSettings> settings = ReadLineSpec(text);
  if (settings) {
    Text start = UpperCase(text.substr(0, 5));
    Require(start == "COM1:" || start == "COM2:", "an accepted text names COM1: or COM2:");
    Require(settings->port == start[3] - '0', "the port is the one named");
    Require(settings->speed >= 0 && settings->speed <= kMostSpeed,
            "the speed is at most 999999999");
    LineSettings fixed;
    Require(settings->ctsTimeoutMs == fixed.ctsTimeoutMs &&
                settings->dsrTimeoutMs == fixed.dsrTimeoutMs &&
                settings->openTimeoutMs == fixed.openTimeoutMs,
            "the time-outs are fixed");
    Text plain = "COM" + std::to_string(settings->port) + ": " +
                 std::to_string(settings->speed) + ",N,8,1";
    Require(Same(ReadLineSpec(plain), settings), "the plain form reads the same");
  }
  Require(Same(ReadLineSpec(UpperCase(text)), settings), "upper case reads the same");
  Require(Same(ReadLineSpec(AsciiLower(text)), settings), "lower case reads the same");
  Require(Same(ReadLineSpec(WithoutBlanks(text)), settings), "blanks left out read the same");
  Require(Same(ReadLineSpec(WithBlanks(text)), settings), "blanks put in read the same");
}

// What the door's LineSpec from `port` and `speed` must give.
std::optional<LineSettings> ExpectedFromDropFile(const Text& port, const Text& speed) {
  if (port != "1" && port != "2") return std::nullopt;
  LineSettings settings;
  settings.port = port[0] - '0';
  Text digits;
  for (char c : speed) {
    if (c != ' ' && c != '\t') digits += c;
  }
  if (digits.empty()) return settings;  // 300
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMostSpeed) return std::nullopt;
  }
  settings.speed = static_cast<int>(value);
  return settings;
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  if (size < 1) return 0;
  Text rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!(data[0] & 1)) {
    CheckAnyText(rest);
    return 0;
  }
  size_t cut = rest.find('\0');
  Text port = rest.substr(0, cut);
  Text speed = cut == Text::npos ? Text() : rest.substr(cut + 1);
  Text lineSpec = "COM" + port + ": " + speed + ",N,8,1";
  Require(Same(ReadLineSpec(lineSpec), ExpectedFromDropFile(port, speed)),
          "the door's LineSpec is accepted for port 1 or 2 and a decimal speed");
  CheckAnyText(lineSpec);
  return 0;
}

// The LineSpec, the text a caller line is opened from ("COM1: 2400,N,8,1"), and the
// LineSettings in force while the line is open.
#pragma once

#include <cstddef>
#include <optional>

#include "common/text.h"

namespace tarvolin {

// Bytes each of the caller line's two queues holds.
constexpr size_t kLineQueueSize = 512;

struct LineSettings {
  int port = 1;              // 1 or 2
  int speed = 300;           // bits per second; 8 data bits, no parity, 1 stop bit
  int ctsTimeoutMs = 1000;   // sending and closing wait this long for CTS
  int dsrTimeoutMs = 1000;   // ... and for DSR
  int openTimeoutMs = 10000;  // opening waits this long for DSR
};

// The settings a LineSpec names: "COM1" or "COM2" (letters in either case) and a colon, then
// fields cut at commas, in which blanks and tabs are ignored and letters count in either case:
// the speed (decimal digits, at most 999999999; empty means 300), then "N", "8" and "1".
// nullopt when the text is not such a LineSpec (opening then fails with 64 "Bad file name").
// Whether the speed is one the line can run at is SpeedOpensLine's question (line_speeds.h),
// asked later in opening, once the line is known.
std::optional<LineSettings> ReadLineSpec(const Text& lineSpec);

}  // namespace tarvolin

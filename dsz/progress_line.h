// The figures of a transfer as the SysOp reads them: the progress line redrawn in place at the
// console while a transfer runs, and the rate in the result line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvolin {

struct TransferFigures {
  std::string name;               // the door's name of the file (the host file's base name)
  uint64_t done = 0;              // bytes moved so far
  std::optional<uint64_t> total;  // the file's size; nullopt while it is not known
  int64_t elapsedMs = 0;          // since the transfer began
};

// "NAME: DONE of TOTAL bytes, RATE, M:SS left" ("of ? bytes" and no time left while the total
// is not known; no time left before anything has moved), at most `columns` - 1 characters
// (the last column is left free so that no terminal wraps): a long name is cut to make room,
// then the rest if it must.
std::string ProgressLine(const TransferFigures& figures, int columns);

// Bytes over milliseconds as "N B/s", "N.N KB/s" or "N.N MB/s" (units of 1024); "0 B/s" when
// no time has passed.
std::string RateText(uint64_t bytes, int64_t elapsedMs);

// Milliseconds as seconds with one decimal: "1.4 s".
std::string SecondsText(int64_t ms);

}  // namespace tarvolin

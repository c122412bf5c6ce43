// What sz or rz writes on its standard error, on its way to the adapter's: the caller chooses
// part of it (a file name, the text of a command), so no control byte of it may reach the
// SysOp's terminal or the BBS's log as it is. lrzsz's own progress (the counts it redraws,
// "Sending: NAME", "Receiving: NAME", "Transfer complete") is read here and not passed on: the
// adapter shows progress and the result itself. What rz reports also tells which files the
// caller offered, which its exit code does not (it skips a file and still ends with 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvolin {

struct ProgramMessages {
  std::string line;          // the unfinished line so far
  int filesTakenUp = 0;      // rz's "Receiving: NAME" lines: the files it began to receive
  bool fileSkipped = false;  // rz skipped a file the caller offered, or sz one the caller declined
  bool nameRefused = false;  // rz refused the caller's file name (a path, a dot-file)
  // The last "Bytes Sent: N/T" (sz) or "Bytes received: N/T" (rz) line: N, and T when the
  // line had it.
  std::optional<uint64_t> bytesDone;
  std::optional<uint64_t> bytesTotal;
};

// Takes `bytes` the program wrote and returns the lines they complete that are to be shown: a
// line ends at CR or LF (lrzsz redraws its progress with CR); blank lines and lrzsz's progress
// are left out; each byte outside printable ASCII, and the backslash, is written as \xNN (ESC as
// \x1B), and each line ends with one LF. A line longer than kLongestMessageLine is cut there.
std::string ShowableLines(ProgramMessages* messages, std::string_view bytes);

// The unfinished line at the program's end, as ShowableLines shows a line; "" when none.
std::string RestOfMessages(ProgramMessages* messages);

inline constexpr size_t kLongestMessageLine = 1024;

}  // namespace tarvolin

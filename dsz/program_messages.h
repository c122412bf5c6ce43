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
#include <vector>

namespace tarvolin {

struct ProgramMessages {
  // The program's name ("sz", "rz"): each line shown is marked as its own.
  std::string program;
  // The names of the files the caller offered (from its ZFILE headers), which lrzsz writes
  // after a blank: where one comes there whole, it is shown quoted and escaped, and no CR or
  // LF in it ends a line.
  std::vector<std::string> callerNames;
  std::string line;          // the unfinished line so far, as it is shown (escaped)
  bool lineCut = false;      // the line so far was too long: the rest of it is dropped
  std::string held;          // bytes that may begin one of callerNames, held until it is seen
  int filesTakenUp = 0;      // rz's "Receiving: NAME" lines: the files it began to receive
  bool fileSkipped = false;  // rz skipped a file the caller offered, or sz one the caller declined
  bool nameRefused = false;  // rz refused the caller's file name (a path, a dot-file)
  // T of the last "Bytes Sent: N/T" (sz) or "Bytes received: N/T" (rz) line that had it.
  std::optional<uint64_t> bytesTotal;
};

// Takes `bytes` the program wrote and returns the lines they complete that are to be shown: a
// line ends at CR or LF (lrzsz redraws its progress with CR), except inside a caller's name
// (callerNames); blank lines and lrzsz's progress are left out; each byte outside printable
// ASCII, and the backslash, is written as \xNN (ESC as \x1B), each line begins with the
// program's name and a colon (lrzsz writes some so itself) and ends with one LF. A line longer
// than kLongestMessageLine is cut there and ends "...": the rest of it is not shown.
std::string ShowableLines(ProgramMessages* messages, std::string_view bytes);

// The unfinished line at the program's end, as ShowableLines shows a line; "" when none.
std::string RestOfMessages(ProgramMessages* messages);

inline constexpr size_t kLongestMessageLine = 1024;

}  // namespace tarvolin

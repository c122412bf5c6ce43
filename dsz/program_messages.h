// What sz or rz writes on its standard error, on its way to the adapter's: the caller chooses
// part of it (a file name, the text of a command), so no control byte of it may reach the
// SysOp's terminal or the BBS's log as it is. What rz reports there also tells which files the
// caller offered, which its exit code does not (it skips a file and still ends with 0).
#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

struct ProgramMessages {
  std::string line;          // the unfinished line so far
  int filesTakenUp = 0;      // rz's "Receiving: NAME" lines: the files it began to receive
  bool fileSkipped = false;  // rz told that it skipped a file the caller offered
};

// Takes `bytes` the program wrote and returns the lines they complete, ready to be shown: a line
// ends at CR or LF (rz redraws its progress with CR), blank lines are left out, each byte
// outside printable ASCII is written as \xNN (ESC as \x1b), and each line ends with one LF. A
// line longer than kLongestMessageLine is cut there.
std::string ShowableLines(ProgramMessages* messages, std::string_view bytes);

// The unfinished line at the program's end, as ShowableLines shows a line; "" when none.
std::string RestOfMessages(ProgramMessages* messages);

inline constexpr size_t kLongestMessageLine = 1024;

}  // namespace tarvolin

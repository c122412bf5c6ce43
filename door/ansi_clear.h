// The clear of an ANSI caller's screen, sent before the menu and before the not-found report.
#pragma once

#include "common/text.h"
#include "door/caller_line.h"

namespace tarvolin {

// Sends ESC [1J and the line end to the caller when `ansiFlag` (line 14 of the drop file) is
// exactly "1"; sends nothing otherwise. The line must be open for sending.
void SendAnsiClearIfAnsi(CallerLine& line, const Text& ansiFlag);

}  // namespace tarvolin

// What DOOR32.SYS and DOOR.SYS, the drop files of one item a line, share: their lines, their
// numbers and the settings that stand in for what they lack.
#pragma once

#include <cstddef>
#include <vector>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tarvolin {

// Lines 1 to `most` of the drop file at `path` (a DOS path), fewer when the data ends before,
// each without the blanks and tabs at its end; lines end in CR LF, LF or CR. Raises the errors
// of opening a text file and 62 "Input past end of file" when the data ends before line
// `least` begins. The file is closed before it returns, on failure too.
std::vector<Text> ReadItemLines(FileSystem& files, Environment& environment, const Text& path,
                                size_t least, size_t most);

// True for one or more decimal digits and nothing else.
bool IsWholeNumber(const Text& text);

// The value of the setting `name`, or `otherwise` when it is unset.
Text SettingOr(Environment& environment, const char* name, const Text& otherwise);

}  // namespace tarvolin

// The BBS's drop file, WWIV's CHAIN.TXT: one value per line, read by line position.
#pragma once

#include "common/text.h"

namespace tarvolin {

// The seven drop-file lines the door keeps, exactly as read: nothing trimmed or checked.
struct DropInfo {
  Text userNumber;  // line 1
  Text ansiFlag;    // line 14: "1" for a caller whose terminal takes ANSI sequences
  Text modemSpeed;  // line 20
  Text comPort;     // line 21
  Text bbsName;     // line 22
  Text sysopName;   // line 23
  Text portSpeed;   // line 31
};

// Reads the first 32 lines of the drop file at `dropFilePath` (a DOS path) and closes it;
// nothing after line 32 is read. Raises the errors of opening a text file (53 for a missing
// file, 76 for a missing directory, 52 for an empty path, ...) and 62 "Input past end of
// file" when the data ends before line 32 begins. The file is closed on failure too.
DropInfo ReadDropFile(const Text& dropFilePath);

}  // namespace tarvolin

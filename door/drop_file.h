// The BBS's drop file: WWIV's CHAIN.TXT, one value per line read by line position, or a
// DOOR32.SYS (door32_sys.h) when the file has that name.
#pragma once

#include "common/text.h"

namespace tarvolin {

// What the door keeps of the drop file. From a CHAIN.TXT the eight lines below, exactly as
// read: nothing trimmed or checked. From a DOOR32.SYS the values door32_sys.h describes.
struct DropInfo {
  Text userNumber;  // line 1
  Text ansiFlag;    // line 14: "1" for a caller whose terminal takes ANSI sequences
  Text secondsLeft;  // line 16: the seconds the caller has left on the BBS ("    1234.00")
  Text modemSpeed;  // line 20
  Text comPort;     // line 21
  Text bbsName;     // line 22
  Text sysopName;   // line 23
  Text portSpeed;   // line 31
  // DOOR32.SYS only; empty from a CHAIN.TXT.
  Text callerPort;   // the caller's connection as a port value: "stdio", "telnet:N", "fd:N"
  Text minutesLeft;  // the minutes the caller has left on the BBS
  Text node;         // the BBS's node the caller is on
};

// Reads the drop file at `dropFilePath` (a DOS path) and closes it: a DOOR32.SYS when the
// path's last component is DOOR32.SYS in any letter case (ReadDoor32Sys), a CHAIN.TXT
// otherwise. Of a CHAIN.TXT the first 32 lines are read, nothing after line 32. Raises the
// errors of opening a text file (53 for a missing file, 76 for a missing directory, 52 for
// an empty path, ...) and 62 "Input past end of file" when the data ends before line 32
// begins. The file is closed on failure too.
DropInfo ReadDropFile(const Text& dropFilePath);

}  // namespace tarvolin

// What the door keeps of the BBS's drop file, whichever kind it is (drop_file.h).
#pragma once

#include "common/text.h"

namespace tarvolin {

// From a CHAIN.TXT the eight lines below, exactly as read: nothing trimmed or checked. From a
// DOOR32.SYS or a DOOR.SYS the values door32_sys.h and door_sys.h describe.
struct DropInfo {
  Text userNumber;   // line 1
  Text ansiFlag;     // line 14: "1" for a caller whose terminal takes ANSI sequences
  Text secondsLeft;  // line 16: the seconds the caller has left on the BBS ("    1234.00")
  Text modemSpeed;   // line 20
  Text comPort;      // line 21
  Text bbsName;      // line 22
  Text sysopName;    // line 23
  Text portSpeed;    // line 31
  // DOOR32.SYS and DOOR.SYS only; empty from a CHAIN.TXT.
  Text callerPort;   // the caller's connection as a port value ("stdio", "telnet:N", "fd:N"),
                     // empty when the file names a COM port instead
  Text minutesLeft;  // the minutes the caller has left on the BBS
  Text node;         // the BBS's node the caller is on

  bool operator==(const DropInfo&) const = default;
};

}  // namespace tarvolin

// DOOR.SYS, the drop file that nearly every BBS package writes: one item a line, in a 52-line
// form or an older 31-line one, read by position. The lines the door uses:
//    1 the port: COM0: (local) ... COM8:     19 minutes left
//    2 the caller's speed                    20 screen: GR ANSI, NG none, 7E 7-bit
//    4 the node                              26 the user's record number
//    5 the port's (DTE) speed                35 the SysOp's name (52-line form only)
//   18 seconds left
// Lines end in CR LF, LF or CR; blanks and tabs at the end of a line are not part of its
// value.
#pragma once

#include "common/text.h"
#include "door/drop_info.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tarvolin {

// Reads lines 1 to 52 of the DOOR.SYS at `path` (a DOS path), as many as there are from line
// 26 on, and closes it. The DropInfo it gives:
// - comPort: n of line 1's COMn: (letters in either case); for COM0: "1", with callerPort
//   "stdio" (the caller on standard input and output); callerPort is empty otherwise;
// - modemSpeed: line 2; portSpeed: line 5; both as read, as a CHAIN.TXT's lines 20 and 31;
// - secondsLeft: line 18; minutesLeft: line 19; node: line 4;
// - ansiFlag: "1" when line 20 is GR (either case), "0" otherwise;
// - userNumber: line 26;
// - sysopName: TARVOLIN_SYSOP_NAME, else line 35 when there is one and it is not empty, else
//   "The SysOp"; bbsName: TARVOLIN_BBS_NAME, "this BBS" when it is unset.
// Raises the errors of opening a text file, 62 "Input past end of file" when the data ends
// before line 26 begins, and 13 "Type mismatch" when line 1 is not COM, one digit and a
// colon. The file is closed on failure too.
DropInfo ReadDoorSys(FileSystem& files, Environment& environment, const Text& path);

}  // namespace tarvolin

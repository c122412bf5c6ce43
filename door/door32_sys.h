// DOOR32.SYS, the drop file that BBS packages write for doors that run on a serial port or a
// connection the BBS hands over. Eleven lines, read by position:
//    1 comm type: 0 local, 1 serial, 2 telnet     5 the user's record number
//    2 the comm or socket handle                  9 minutes left
//    3 the baud rate                             10 emulation: 0 ASCII, 1 or more ANSI
//    4 the BBS software's name                   11 the node
// (6-8 are the user's names and security level, which the door does not use). Lines end in
// CR LF, LF or CR; blanks and tabs at the end of a line are not part of its value.
#pragma once

#include "common/text.h"
#include "door/drop_info.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tarvolin {

// Reads the first 11 lines of the DOOR32.SYS at `path` (a DOS path) and closes it. The
// DropInfo it gives:
// - userNumber: line 5; ansiFlag: "1" for an emulation of 1 or more, "0" otherwise;
// - callerPort: "stdio" for comm type 0, "fd:<handle>" for 1 (the serial device the BBS has
//   open on that descriptor), "telnet:<handle>" for 2; comPort "1", the port it is put on;
// - portSpeed: the baud rate as written when it is a number of one to nine digits and COM1
//   is a connection, which has no speed of its own (TARVOLIN_COM1 unset, so that the file's
//   own connection goes there, or set to one); otherwise the fastest speed of the line table
//   (line_speeds.h) not above the baud rate, the fastest of all when there is none (0, below
//   75, not a number); modemSpeed: the baud rate when it is a number of one to nine digits,
//   else portSpeed;
// - sysopName: TARVOLIN_SYSOP_NAME, "The SysOp" when it is unset; bbsName: TARVOLIN_BBS_NAME,
//   the BBS software's name (line 4) when it is unset;
// - minutesLeft: line 9; node: line 11.
// Raises the errors of opening a text file, 62 "Input past end of file" when the data ends
// before line 11 begins, and 13 "Type mismatch" for a comm type that is not 0, 1 or 2. The
// file is closed on failure too.
DropInfo ReadDoor32Sys(FileSystem& files, Environment& environment, const Text& path);

}  // namespace tarvolin

// The BBS's drop file, chosen by its name: a DOOR32.SYS (door32_sys.h), a DOOR.SYS
// (door_sys.h), or else WWIV's CHAIN.TXT, one value per line read by line position.
#pragma once

#include "common/text.h"
#include "door/drop_info.h"
#include "platform/environment.h"
#include "platform/error_number.h"
#include "platform/file_system.h"

namespace tarvolin {

enum class DropFileKind { kChainTxt, kDoor32Sys, kDoorSys };

// The kind of the drop file at `dropFilePath` by its last component (after its last `\`, `/`
// or drive colon): DOOR32.SYS or DOOR.SYS in any letter case, a CHAIN.TXT for any other name.
DropFileKind KindOfDropFile(const Text& dropFilePath);

// Reads the drop file at `dropFilePath` (a DOS path) of the kind its name says and closes it:
// ReadDoor32Sys, ReadDoorSys, or a CHAIN.TXT. Of a CHAIN.TXT the first 32
// lines are read, nothing after line 32; its lines end in CR LF, LF or CR. Raises the errors
// of opening a text file (53 for a missing file, 76 for a missing directory, 52 for an empty
// path, ...) and 62 "Input past end of file" when the data ends before line 32 begins. The
// file is closed on failure too.
DropInfo ReadDropFile(FileSystem& files, Environment& environment, const Text& dropFilePath);

// What is wrong with the drop file at `dropFilePath` when ReadDropFile raised `error` for it,
// in the SysOp's terms (which line of its kind is missing or wrong), to follow the file's name:
// "ends before line 26 (a DOOR.SYS has at least 26 lines)", "cannot be read: File not found".
Text DropFileProblem(const Text& dropFilePath, ErrorNumber error);

}  // namespace tarvolin

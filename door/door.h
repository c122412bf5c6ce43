// The door: one caller's visit from start to hand-back.
#pragma once

#include "door/door_arguments.h"
#include "platform/services.h"

namespace tarvolin {

// The door's main sequence, on `services`, with TARVOLIN.CFG and the drop file
// the command line names: the configuration header, the drop
// file, the player lookup, the local screen, the menu to the caller and the key wait, then
// the branch the caller chose. The configuration header and the drop file are read before
// anything is shown: with a DOOR32.SYS the caller's connection is put on COM1 first
// (TARVOLIN_COM1, for the door and DSZ), and the local console kept apart from it when it is
// standard input and output. Returns the exit code, 0 after every ending. SIGTERM and
// SIGHUP end it through its normal ending; a caller who hangs up ends it with "Caller hung
// up." on the local console. A command line with a usage error (arguments.usageError) ends it
// as a setting it cannot take does, with the usage line on the local console and in the log,
// and exit code kDoorUsageExit; --help and --version are the caller of RunDoor's to answer.
int RunDoor(const DoorArguments& arguments, const Services& services);

}  // namespace tarvolin

// The adapter's messages: one line on standard error, for the SysOp at the door's console.
#pragma once

#include <string_view>

#include "platform/this_process.h"

namespace tarvolin {

// Writes "dsz: ", `message` and a line feed to the process's standard error.
void TellSysop(ThisProcess& process, std::string_view message);

}  // namespace tarvolin

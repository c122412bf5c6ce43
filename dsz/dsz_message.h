// The adapter's messages: one line on standard error, for the SysOp at the door's console.
#pragma once

#include <string_view>

namespace tarvolin {

// Writes "dsz: ", `message` and a line feed to standard error.
void TellSysop(std::string_view message);

}  // namespace tarvolin

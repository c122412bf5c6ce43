// The real platform services, one file each; InstallPosixPlatform puts them together.
#pragma once

#include "platform/platform.h"

namespace tarvolin {

FileSystem& PosixFiles();
Terminal& PosixTerminal();
Clock& PosixClock();
Environment& PosixEnvironment();
Process& PosixProcess();

}  // namespace tarvolin

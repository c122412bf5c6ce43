// The real platform services, one file each; InstallPosixPlatform puts them together.
#pragma once

#include "platform/platform.h"

namespace tarvolin {

FileSystem& PosixFiles();
Terminal& PosixTerminal();
Clock& PosixClock();
Environment& PosixEnvironment();
Process& PosixProcess();
SerialPort& PosixSerialPort();

// SIGTERM and SIGHUP as a request to end the program (posix_ending_signals.cc). Once caught,
// each of them sets a flag and makes the read end of a pipe readable for good, so that every
// wait that polls EndingSignalFd() wakes at once and stays awake.
void CatchEndingSignals();
bool EndingSignalArrived();
// The pipe's read end; -1 while the signals are not caught.
int EndingSignalFd();

}  // namespace tarvolin

// The PC's table of serial ports: which host device is COM1 and which is COM2.
#pragma once

#include <string>

#include "platform/environment.h"

namespace tarvolin {

// The device that is COM`port` (1 or 2): the value of TARVOLIN_COM1 / TARVOLIN_COM2, or
// /dev/ttyS0 / /dev/ttyS1 when the variable is unset. Empty when the variable is set but
// empty, or when `port` is neither 1 nor 2: the machine has no such port.
std::string PortDevice(int port, Environment& environment);

// The port value that names the program's own standard input and output as the line, for BBS
// software that runs a door with the caller's connection there.
inline constexpr char kStandardIoPort[] = "stdio";

// True when COM1 or COM2 is the program's standard input and output: then they carry the
// caller, not the local console.
bool CallerOnStandardIo(Environment& environment);

}  // namespace tarvolin

// The PC's table of serial ports: which host device or connection is COM1 and which is COM2.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace tarvolin {

// The device that is COM`port` (1 or 2): the value of TARVOLIN_COM1 / TARVOLIN_COM2, or
// /dev/ttyS0 / /dev/ttyS1 when the variable is unset. Empty when the variable is set but
// empty, or when `port` is neither 1 nor 2: the machine has no such port.
std::string PortDevice(int port, Environment& environment);

// The port value that names the program's own standard input and output as the line, for BBS
// software that runs a door with the caller's connection there.
inline constexpr char kStandardIoPort[] = "stdio";

// A port value that names a connection the program inherited instead of a device to open:
//   stdio          the caller on standard input and output, 8-bit clean;
//   fd:N           the caller on inherited descriptor N (a socket or a terminal), 8-bit clean;
//   telnet:N       the caller's Telnet connection on inherited descriptor N;
//   telnet:stdio   the caller's Telnet connection on standard input and output.
// The descriptors are the BBS's: they are never closed and never left changed.
struct InheritedConnection {
  int input = 0;            // the descriptor read from
  int output = 1;           // the descriptor written to (the same as `input` for fd:/telnet:N)
  bool standardIo = false;  // standard input and output, whatever they are (pipes too)
  bool telnet = false;      // Telnet is spoken on it
};

// What `value` names: nullopt for a device path, or an InheritedConnection; `*malformed` is
// set when `value` begins as a connection does ("fd:" or "telnet:") but is none (a missing,
// signed or non-decimal number), which no device can be either.
std::optional<InheritedConnection> ReadInheritedConnection(std::string_view value,
                                                           bool* malformed);

// True when COM1 or COM2 names a connection inherited from the BBS (or begins as one does):
// then the program's standard input and output may carry the caller, and are no local
// console; what the console shows goes apart from the caller.
bool ConsoleApartFromCaller(Environment& environment);

// The descriptors of the connections inherited from the BBS that COM1 and COM2 name (0 and 1
// for standard input and output); none for devices.
std::vector<int> CallerDescriptors(Environment& environment);

}  // namespace tarvolin

// What the adapter's port value (TARVOLIN_COMn, port_table.h) names as the caller's line.
#pragma once

#include <optional>
#include <string>

namespace tarvolin {

struct CallerPort {
  enum Kind {
    kDevice,     // `device`: a device path, or kStandardIoPort
    kInherited,  // fd:N: descriptor N, 8-bit clean, handed to sz/rz as it is
    kTelnet,     // telnet:N or telnet:stdio: relayed through the Telnet layer
  };
  Kind kind = kDevice;
  std::string device;
  int in = -1;   // kInherited, kTelnet: the descriptor read
  int out = -1;  // and the one written (the same but for telnet:stdio)
};

// The line `value` names: "fd:N" and "telnet:N" with N a descriptor number of one to four
// decimal digits, "telnet:stdio" as descriptors 0 and 1, anything else a device path.
// nullopt for a value that begins "fd:" or "telnet:" but is not one of these.
std::optional<CallerPort> ReadCallerPort(const std::string& value);

}  // namespace tarvolin

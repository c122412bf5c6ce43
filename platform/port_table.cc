/*
 * Both lookups ask the given environment afresh on each call and keep nothing between calls.
 */
#include "platform/port_table.h"

namespace tarvolin {

std::string PortDevice(int port, Environment& environment) {
  if (port != 1 && port != 2) return "";
  std::optional<std::string> setting = environment.Get("TARVOLIN_COM" + std::to_string(port));
  if (!setting) return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
  // Passed on unchecked: "stdio" comes back as it stands, not as a path.
  return *setting;
}

bool CallerOnStandardIo(Environment& environment) {
  // An unset variable gives an empty optional, which equals no string.
  return environment.Get("TARVOLIN_COM1") == kStandardIoPort ||
         environment.Get("TARVOLIN_COM2") == kStandardIoPort;
}

}  // namespace tarvolin

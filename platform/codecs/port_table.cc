/*
 * Reads the settings of the two serial ports and tells a device path from an inherited connection.
 * ReadInheritedConnection does the parsing; ConsoleApartFromCaller and CallerDescriptors run it on
 * both variables, and differ in that a malformed value counts for the first and adds nothing to
 * the second.
 */
#include "platform/codecs/port_table.h"

#include <charconv>

namespace tarvolin {

std::string PortDevice(int port, Environment& environment) {
  if (port != 1 && port != 2) return "";
  std::optional<std::string> setting = environment.Get("TARVOLIN_COM" + std::to_string(port));
  // Only an unset variable gets the default; one set to nothing is returned empty below, which
  // means no port.
  if (!setting) return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
  return *setting;
}

std::optional<InheritedConnection> ReadInheritedConnection(std::string_view value,
                                                           bool* malformed) {
  *malformed = false;
  InheritedConnection connection;
  if (value == kStandardIoPort) {
    connection.standardIo = true;
    return connection;
  }
  if (value.starts_with("telnet:")) {
    connection.telnet = true;
    value.remove_prefix(7);
    if (value == kStandardIoPort) {
      connection.standardIo = true;
      return connection;
    }
  } else if (value.starts_with("fd:")) {
    value.remove_prefix(3);
  } else {
    return std::nullopt;
  }
  int fd = -1;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), fd);
  // from_chars accepts a minus sign, so the first character must be a digit. The error check
  // catches overflow, as in fd:99999999999, and the end check catches trailing characters, as in
  // "fd:1 ".
  if (value.empty() || value[0] < '0' || value[0] > '9' || error != std::errc() ||
      end != value.data() + value.size()) {
    *malformed = true;
    return std::nullopt;
  }
  connection.input = connection.output = fd;
  return connection;
}

bool ConsoleApartFromCaller(Environment& environment) {
  for (const char* name : {"TARVOLIN_COM1", "TARVOLIN_COM2"}) {
    std::optional<std::string> value = environment.Get(name);
    bool malformed = false;
    if (value && (ReadInheritedConnection(*value, &malformed) || malformed)) return true;
  }
  return false;
}

// A connection on one descriptor is listed twice: fd:4 gives 4, 4.
std::vector<int> CallerDescriptors(Environment& environment) {
  std::vector<int> descriptors;
  for (const char* name : {"TARVOLIN_COM1", "TARVOLIN_COM2"}) {
    std::optional<std::string> value = environment.Get(name);
    bool malformed = false;
    std::optional<InheritedConnection> connection =
        value ? ReadInheritedConnection(*value, &malformed) : std::nullopt;
    if (!connection) continue;
    descriptors.push_back(connection->input);
    descriptors.push_back(connection->output);
  }
  return descriptors;
}

}  // namespace tarvolin

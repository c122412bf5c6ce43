/*
 * Gives each claim to one of three line objects, chosen from the device string, and keeps the
 * choice in claimed_, which the class's other port calls go through.
 */
#include "platform/posix/posix_serial_port.h"

#include <optional>

#include "platform/codecs/port_table.h"

namespace tarvolin {

ErrorNumber PosixSerialPort::Claim(const std::string& device) {
  // The old line is released while claimed_ still points to it; after the switch below, no call
  // would reach it.
  claimed_->Release();
  bool malformed = false;
  std::optional<InheritedConnection> connection = ReadInheritedConnection(device, &malformed);
  // A malformed value without a connection goes to inherited_, so it is never tried as a device
  // path.
  if (malformed || connection) {
    claimed_ = connection && connection->telnet ? static_cast<SerialPort*>(&telnet_)
                                                : &inherited_;
  } else {
    claimed_ = &device_;
  }
  return claimed_->Claim(device);
}

std::unique_ptr<PosixSerialPort> MakePosixSerialPort(Clock& clock) {
  return std::make_unique<PosixSerialPort>(clock);
}

}  // namespace tarvolin

// The caller's port on a Telnet connection inherited from the BBS ("telnet:N",
// "telnet:stdio"): the Telnet layer (telnet.h) over the connection's own bytes (an
// InheritedPort), so that the bytes given and taken here are the caller's data.
#pragma once

#include <optional>
#include <string>

#include "platform/codecs/telnet.h"
#include "platform/posix/inherited_port.h"
#include "platform/serial_port.h"

namespace tarvolin {

// SerialPort as its contract says for a Telnet connection, over `connection`, which carries
// the bytes on the wire. Release leaves the connection open and keeps what was agreed on it.
class TelnetPort : public SerialPort {
 public:
  explicit TelnetPort(InheritedPort& connection) : connection_(connection) {}

  ErrorNumber Claim(const std::string& device) override;
  ErrorNumber Configure(int speed) override { return connection_.Configure(speed); }
  void DropInput() override;
  void SetModemLines(bool, bool) override {}
  ModemLines ReadModemLines() override { return connection_.ReadModemLines(); }
  void Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
               bool* overflow) override;
  size_t Send(std::string_view bytes) override;
  size_t OutputPending() override;
  bool HungUp() override { return connection_.HungUp(); }
  PortWake Wait(const PortWait& what) override;
  void Release() override;

  // The state of the Telnet connection claimed in this program (TelnetLayer::Saved), also
  // once it has been released; empty when none has been claimed.
  std::string AgreedState() const { return telnet_ ? telnet_->Saved() : ""; }

 private:
  void FlushWire();

  InheritedPort& connection_;
  std::optional<TelnetLayer> telnet_;  // the Telnet connection claimed in this program
  int telnetInput_ = -1;               // its input descriptor
  std::string wire_;                   // bytes for the connection it has not taken yet
};

}  // namespace tarvolin

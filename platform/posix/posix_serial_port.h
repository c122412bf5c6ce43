// The caller's port on this machine: at each claim, the kind of line the port table's value
// names (port_table.h): a device by its path (DevicePort), a connection inherited from the
// BBS (InheritedPort) or a Telnet connection inherited from it (TelnetPort).
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/posix/device_port.h"
#include "platform/posix/inherited_port.h"
#include "platform/posix/telnet_port.h"
#include "platform/serial_port.h"
#include "platform/telnet_hand_over.h"

namespace tarvolin {

// SerialPort as its contract says, each call going to the kind of line last claimed; with
// none claimed yet, to the device port, which holds nothing. The kinds live as long as this
// object: an inherited terminal's first mode, a Telnet connection's agreed state and a
// pseudo-terminal's kept name last from one claim to the next.
class PosixSerialPort final : public SerialPort, public TelnetHandOver {
 public:
  explicit PosixSerialPort(Clock& clock)
      : device_(clock), inherited_(clock), telnet_(inherited_) {}

  ErrorNumber Claim(const std::string& device) override;
  ErrorNumber Configure(int bitsPerSecond) override { return claimed_->Configure(bitsPerSecond); }
  void DropInput() override { claimed_->DropInput(); }
  void SetModemLines(bool dtr, bool rts) override { claimed_->SetModemLines(dtr, rts); }
  ModemLines ReadModemLines() override { return claimed_->ReadModemLines(); }
  void Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
               bool* overflow) override {
    claimed_->Receive(most, bytes, overrun, overflow);
  }
  size_t Send(std::string_view bytes) override { return claimed_->Send(bytes); }
  size_t OutputPending() override { return claimed_->OutputPending(); }
  bool HungUp() override { return claimed_->HungUp(); }
  PortWake Wait(const PortWait& what) override { return claimed_->Wait(what); }
  void Release() override { claimed_->Release(); }

  std::string TelnetState() override { return telnet_.AgreedState(); }

 private:
  DevicePort device_;
  InheritedPort inherited_;
  TelnetPort telnet_;  // over inherited_
  SerialPort* claimed_ = &device_;  // the kind of line last claimed
};

std::unique_ptr<PosixSerialPort> MakePosixSerialPort(Clock& clock);

}  // namespace tarvolin

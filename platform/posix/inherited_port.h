// The caller's port on a connection inherited from the BBS ("stdio", "fd:N", "telnet:N",
// "telnet:stdio", port_table.h), its bytes as they are: 8-bit clean, no modem lines. A Telnet
// connection's bytes go through the Telnet layer over it (TelnetPort).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace tarvolin {

// SerialPort as its contract says for an inherited connection. Claim takes the value that
// names it; Release leaves it open.
class InheritedPort : public SerialPort {
 public:
  explicit InheritedPort(Clock& clock) : clock_(clock) {}
  // The terminal set raw in this program goes back to the BBS as the door found it. Not at
  // each Release: a transfer program that borrows it needs it raw, and a cooked line meanwhile
  // would echo the caller's bytes or take them as keyboard signals.
  ~InheritedPort() override;
  InheritedPort(const InheritedPort&) = delete;
  InheritedPort& operator=(const InheritedPort&) = delete;

  ErrorNumber Claim(const std::string& device) override;
  ErrorNumber Configure(int bitsPerSecond) override;
  void DropInput() override;
  void SetModemLines(bool, bool) override {}
  ModemLines ReadModemLines() override { return ModemLines{false, true, true, true}; }
  void Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
               bool* overflow) override;
  size_t Send(std::string_view bytes) override;
  size_t OutputPending() override;
  bool HungUp() override { return hungUp_; }
  PortWake Wait(const PortWait& what) override;
  void Release() override { input_ = output_ = -1; }

  bool Claimed() const { return input_ >= 0; }
  // The descriptor read from; -1 with nothing claimed.
  int Input() const { return input_; }

 private:
  ssize_t ReadNow(unsigned char* buffer, size_t size);
  ssize_t WriteNow(std::string_view bytes);

  Clock& clock_;     // the Wait's time-out
  int input_ = -1;   // the connection's input; -1: none claimed
  int output_ = -1;  // the connection's output (the same as input_ on one socket)
  bool inputSocket_ = false, outputSocket_ = false;
  bool hungUp_ = false;
  // The terminal set raw in this program and its mode as first found; -1: none.
  int foundModeFd_ = -1;
  struct termios foundMode_ = {};
};

}  // namespace tarvolin

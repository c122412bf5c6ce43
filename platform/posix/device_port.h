// The caller's port on a device opened by its path: a serial port such as /dev/ttyS0, with
// modem lines and speeds, or a pseudo-terminal slave.
#pragma once

#include <termios.h>

#include <string>

#include "platform/clock.h"
#include "platform/posix/marked_input.h"
#include "platform/serial_port.h"

namespace tarvolin {

// SerialPort as its contract says for a device path; Claim takes the device's path.
class DevicePort : public SerialPort {
 public:
  explicit DevicePort(Clock& clock) : clock_(clock) {}
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;

  ErrorNumber Claim(const std::string& device) override;
  ErrorNumber Configure(int bitsPerSecond) override;
  void DropInput() override;
  void SetModemLines(bool dtr, bool rts) override;
  ModemLines ReadModemLines() override;
  void Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
               bool* overflow) override;
  size_t Send(std::string_view bytes) override;
  size_t OutputPending() override;
  bool HungUp() override { return hungUp_; }
  PortWake Wait(const PortWait& what) override;
  void Release() override;

 private:
  // The driver's counts of lost bytes: `overrun`, the receiver not served in time;
  // `bufferFull`, the kernel's buffer full. Zero where the device keeps none.
  struct LossCounts {
    int overrun = 0;
    int bufferFull = 0;
  };
  LossCounts LossCountsNow();
  void KeepName(const std::string& device, int fd);

  Clock& clock_;  // the Wait's time-out
  int fd_ = -1;   // the claimed device; -1: none
  bool hungUp_ = false;
  bool modemLines_ = false;   // the claimed device has modem lines
  struct termios mode_ = {};  // the claimed device's mode, as read or last asked for
  bool modeRead_ = false;     // mode_ is as read from the device, not only asked for
  bool countsKept_ = false;   // the claimed device keeps loss counts (TIOCGICOUNT)
  MarkedInput marked_;
  LossCounts losses_;     // as last seen
  std::string nameKept_;  // the device whose name nameFd_ keeps
  int nameFd_ = -1;
};

}  // namespace tarvolin

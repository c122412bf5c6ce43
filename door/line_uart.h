// The UART's part of the caller line, as the PC's serial chip and its interrupt handler kept
// it: the receive and transmit queues of 512 bytes, the modem lines as last seen, two latches
// (a line error, an overflow) and whether the caller has hung up. Service does in one pass
// what the interrupt did in the background; the caller line calls it whenever it looks at the
// line.
#pragma once

#include <memory>

#include "door/byte_queue.h"
#include "platform/error_number.h"
#include "platform/serial_port.h"

namespace tarvolin {

class LineUart {
 public:
  explicit LineUart(SerialPort& port) : port_(port) {}

  // Makes both queues, empty, with the latches, the flow stop and the hang-up cleared; false
  // (and no queues) when the host has not the memory for them.
  bool MakeQueues();
  // Frees both queues; what they held is lost.
  void FreeQueues();

  // Follows the modem lines, takes in as much of what has arrived as the receive queue has
  // room for (latching errors), and, unless the flow is stopped, hands queued bytes to the
  // device. What does not fit stays in the device, whose own buffer holds it until the door
  // reads on; the overflow is latched only when the device reports that it lost bytes for
  // want of room. Needs the queues.
  void Service();
  // Service's last step alone: unless the flow is stopped (as the last Service saw the modem
  // lines), hands queued bytes to the device. For bytes just queued right after a Service.
  void HandOver();

  ByteQueue& Received() { return *received_; }
  ByteQueue& ToSend() { return *toSend_; }
  const ModemLines& Lines() const { return lines_; }
  // CTS or DSR was low at the last Service: nothing goes out.
  bool FlowStopped() const { return flowStopped_; }
  // DCD has been high at some Service since the program started.
  bool CarrierSeen() const { return carrierSeen_; }
  // The caller has hung up: DCD dropped after it was seen high on a port that has DCD, or the
  // device reported a hang-up. Stays so until the queues are made again.
  bool HungUp() const { return hungUp_; }
  // Takes a latched error, line error first: 57 "Device I/O error" (a framing error, an
  // overrun or a break; clears both latches) or 69 "Communication-buffer overflow" (clears
  // that latch); kNoError when none is latched.
  ErrorNumber TakeLatchedError();

 private:
  SerialPort& port_;
  std::unique_ptr<ByteQueue> received_;
  std::unique_ptr<ByteQueue> toSend_;
  ModemLines lines_;
  bool flowStopped_ = false;
  bool lineError_ = false;  // latched: framing error, overrun or break
  bool overflow_ = false;   // latched: bytes lost to the device's full buffer
  bool carrierSeen_ = false;
  bool hungUp_ = false;
};

}  // namespace tarvolin

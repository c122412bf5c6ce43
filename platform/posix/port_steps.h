// What each kind of caller port does the same way: its one blocking call (SerialPort::Wait),
// poll() on the claimed line's descriptors, the ending-signal pipe and a deadline on the
// port's clock; and dropping what has arrived by taking it in.
#pragma once

#include <poll.h>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace tarvolin {

// The descriptors of a claimed line and what is watched on each; none with nothing claimed.
// A hang-up or an error is reported on each whatever is watched.
struct LineDescriptors {
  struct pollfd fds[2] = {};
  nfds_t count = 0;
  void Add(int fd, short events) { fds[count++] = {fd, events, 0}; }
};

// Blocks until a descriptor of `line` is ready or reports a hang-up (kLine), the ending
// signal has come while `endingSignal` (kEndingSignal), or `timeoutMs` has passed on `clock`
// (negative: no limit; kDeadline, also when poll itself fails). Sets *hungUp when a
// descriptor of the line reported a hang-up or an error.
PortWake WaitForLine(Clock& clock, LineDescriptors line, bool endingSignal, int timeoutMs,
                     bool* hungUp);

// Receives from `port` and drops it until nothing more is there now.
void DropByReceiving(SerialPort& port);

}  // namespace tarvolin

/*
 * Sorts what ended a poll() into a PortWake, the ending signal ahead of line activity and the
 * deadline, and empties a port through its own Receive.
 */
#include "platform/posix/port_steps.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/posix/posix.h"

namespace tarvolin {

PortWake WaitForLine(Clock& clock, LineDescriptors line, bool endingSignal, int timeoutMs,
                     bool* hungUp) {
  int64_t deadline = timeoutMs < 0 ? -1 : clock.NowMs() + timeoutMs;
  for (;;) {
    struct pollfd fds[3];
    nfds_t count = 0;
    // The line's descriptors go in first, so the same index finds their results after the poll.
    for (nfds_t i = 0; i < line.count; ++i) fds[count++] = line.fds[i];
    int signalIndex = -1;
    if (endingSignal && EndingSignalFd() >= 0) {
      signalIndex = static_cast<int>(count);
      fds[count++] = {EndingSignalFd(), POLLIN, 0};
    }
    int timeout = -1;
    if (deadline >= 0) {
      // Worked out anew on each pass: 1000 ms interrupted after 300 polls again for 700.
      int64_t left = deadline - clock.NowMs();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    int ready = poll(fds, count, timeout);
    // Comes before the EINTR retry, which without a signal pipe would go back to waiting after the
    // ending signal.
    if (endingSignal && EndingSignalArrived()) return PortWake::kEndingSignal;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return PortWake::kDeadline;  // poll itself failed: let the caller look again
    }
    if (ready == 0) return PortWake::kDeadline;
    if (signalIndex >= 0 && fds[signalIndex].revents) return PortWake::kEndingSignal;
    for (nfds_t i = 0; i < line.count; ++i) {
      if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) *hungUp = true;
    }
    return PortWake::kLine;
  }
}

void DropByReceiving(SerialPort& port) {
  std::vector<ReceivedByte> dropped;
  bool overrun = false, overflow = false;
  do {
    // Receive appends, so bytes left from the last pass would keep the loop from ending.
    dropped.clear();
    port.Receive(4096, &dropped, &overrun, &overflow);
  } while (!dropped.empty());
}

}  // namespace tarvolin

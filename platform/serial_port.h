// The serial port that carries the caller line: the stand-in for the PC's UART and its
// interrupt. The caller line (door/caller_line.h) claims a device, sets it up, raises and
// lowers DTR and RTS, reads CTS, DSR and DCD, takes in what arrived and hands over what is to
// go out, and blocks in Wait while it has nothing to do.
//
// Calls that can fail return kNoError on success or one of the DOS program's run-time error
// numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_number.h"

namespace tarvolin {

// The levels of the modem lines the port reads. A device without modem lines (a
// pseudo-terminal) has `present` false and counts as CTS, DSR and DCD high.
struct ModemLines {
  bool present = true;
  bool cts = true;
  bool dsr = true;
  bool dcd = true;
};

// One byte as it came in: `error` when it came with a framing error or is a break (a break
// arrives as byte 0 with the error).
struct ReceivedByte {
  unsigned char value = 0;
  bool error = false;
};

// What a Wait watches besides its time-out.
struct PortWait {
  bool input = false;         // a byte has arrived
  bool output = false;        // the device can take more bytes
  bool endingSignal = false;  // the program has been asked to end (an ending signal)
  int timeoutMs = -1;         // negative: no time limit
};

enum class PortWake {
  kLine,          // something watched on the line is ready, or the line has hung up
  kDeadline,      // the time-out passed first
  kEndingSignal,  // the program has been asked to end
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Claims `device` for this program alone, without waiting for carrier; the hold dies with
  // the process. DTR and RTS rise as the device opens. kNoError, or 68 "Device unavailable" when it
  // does not exist, is not a serial device or is held by another program, or 7 "Out of
  // memory". At most one device is claimed at a time. A connection inherited from the BBS
  // (kStandardIoPort, "fd:N", "telnet:N", "telnet:stdio", port_table.h) is claimed without
  // opening anything, and configuring and releasing it never closes it or leaves a file
  // status flag of it changed (a terminal there is set raw while the program runs, and the mode
  // it had at its first claim is put back when the port object goes, at the program's end,
  // however the program ends short of SIGKILL); it has no modem lines, and its
  // end of input, EIO, a reset or a hang-up is a hang-up. A value that begins as such a
  // connection does but is none, or a descriptor number that is not open or is neither a
  // socket nor a terminal, gives 68. On a Telnet connection the port speaks Telnet
  // (telnet.h): the bytes given and taken here are the caller's data; the door's requests go
  // out at the connection's first claim in this program, and later claims go on with what
  // was agreed.
  virtual ErrorNumber Claim(const std::string& device) = 0;
  // Sets the claimed device to raw 8 data bits, no parity, 1 stop bit at `bitsPerSecond`
  // (one of the caller line's speeds; any speed on a device without modem lines, which keeps
  // its own), closing that would drop DTR switched off. kNoError, or 68 when the device
  // refuses the settings.
  virtual ErrorNumber Configure(int bitsPerSecond) = 0;
  // Drops whatever has arrived and not been taken by Receive (on a Telnet connection, the
  // client's requests among it are still answered). Does nothing with nothing claimed.
  virtual void DropInput() = 0;
  virtual void SetModemLines(bool dtr, bool rts) = 0;
  virtual ModemLines ReadModemLines() = 0;
  // Appends up to `most` of the bytes that have arrived, oldest first, to `bytes` without
  // waiting; the rest stay in the device for a later call. Since the last call: `*overrun`
  // becomes true when the device's receiver lost bytes because it was not served in time (a
  // line error), `*overflow` when bytes were lost because the device's own buffer was full.
  virtual void Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
                       bool* overflow) = 0;
  // Hands the device as many leading bytes of `bytes` as it takes now, without waiting;
  // returns how many it took.
  virtual size_t Send(std::string_view bytes) = 0;
  // Bytes the device took but has not yet put on the wire (on a socket: not yet sent, whether
  // or not the other end has acknowledged them); 0 once the last has left.
  virtual size_t OutputPending() = 0;
  // True once the device has reported that its other side has gone (a pseudo-terminal's
  // master closed: EIO, POLLHUP, a read of nothing); stays true until the next Claim.
  virtual bool HungUp() = 0;
  // Blocks until one of the watched things happens or the time-out passes. With nothing
  // claimed only the time-out and the ending signal can end it.
  virtual PortWake Wait(const PortWait& what) = 0;
  // Gives the device back: the hold ends and DTR and RTS stay as they are. Releasing with
  // nothing claimed does nothing.
  virtual void Release() = 0;
};

}  // namespace tarvolin

// The caller line: the serial port to the caller's modem, opened from a LineSpec
// (line_settings.h), with its own receive and transmit queues of 512 bytes, the CTS and DSR
// handshake, and two latches (a line error, an overflow), each reported once (line_uart.h).
//
// What the port's interrupt did in the background on the PC (taking received bytes into the
// receive queue, handing queued bytes to the transmitter, following the modem lines) is done
// here whenever the door looks at the line; taking a byte from a receive queue that still
// holds some is no look at the device, so keys come in by the queue's room. No operation
// spins: a wait blocks in the port's Wait on what it watches. Waits on the modem lines and on
// a full transmit queue look at them once a tick (55 ms) and ask the break check on every
// pass; the key wait (WaitForInput) does not ask it.
//
// Every operation that sends or waits ends the program (a ProgramEnding, ending.h) when
// - the caller hangs up while the door holds the line (DCD drops after it was seen high on a
//   port that has DCD, or the device reports a hang-up, as a pseudo-terminal does when its
//   other side closes): EndingKind::kHangUp;
// - the program is asked to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT): EndingKind::kSignal;
// - the break check says a break was asked for (in the waits that ask it): EndingKind::kBreak.
// What the SysOp sees of it is for the program to decide. A line still open when its owner
// goes (the program's ending unwinding past it) is closed by the destructor.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/text.h"
#include "door/line_settings.h"
#include "door/line_uart.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "platform/telnet_hand_over.h"

namespace tarvolin {

enum class LineMode { kSending, kReading };

class CallerLine {
 public:
  // The line on `port`, its device found in the port table of `environment`, its waits timed
  // by `clock`, the state of a Telnet connection on it handed over by `telnet`; `breakAsked`
  // tells whether a break has been asked for since it was last asked.
  CallerLine(SerialPort& port, TelnetHandOver& telnet, Clock& clock, Environment& environment,
             std::function<bool()> breakAsked);
  // Closes a line still open as the program's ending does: what is queued gets the time
  // CloseLine gives it, unless the caller has hung up, whatever ends the program meanwhile;
  // then DTR and RTS go low and the port is let go. Never raises.
  ~CallerLine();
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  // Opens the line from `lineSpec` in `mode`, with both queues empty: claims the port, raises
  // DTR and RTS, and waits up to the open time-out (10 s) for DSR. Raises 64 "Bad file name"
  // (not a LineSpec: the port is not touched; or a speed the line cannot run at), 55 "File
  // already open", 7 "Out of memory", 68 "Device unavailable" (no such port, or its device
  // cannot be claimed) or 24 "Device timeout" (no DSR). After a failure the line is closed
  // and a port that was claimed is let go with DTR and RTS low. What the device holds is
  // dropped, unless the line was closed by CloseLine just before: then what came after that
  // close's last byte was handed over (a quick caller's answer to it) is kept.
  void OpenLine(const Text& lineSpec, LineMode mode);

  // Sends the bytes of `text` unchanged, no line end. Each byte first waits for CTS and DSR:
  // raises 24 "Device timeout" when one of them stays low for its time-out (1000 ms), with
  // the bytes queued so far still queued; a full transmit queue waits without limit. On a
  // line without modem lines the bytes stay queued until the queue is full or the line is
  // next looked at (any wait, read, CloseLine or SuspendLine), and then go out together. Raises
  // 54 "Bad file mode" on a line opened for reading and 52 "Bad file name or number" on a
  // line that is not open.
  void SendText(std::string_view text);
  // Sends the line end, a single CR (0Dh); as SendText.
  void SendLineEnd();

  // Waits until everything queued has left the port (giving up on it, with no error, when
  // CTS or DSR stays low for 1000 ms or the device takes nothing for as long), lowers DTR and
  // RTS and lets the port go; received bytes not yet read are lost, and so is everything that
  // arrived while bytes were still queued. Never fails; closing a line that is not open does
  // nothing.
  void CloseLine();

  // True when at least one received byte waits to be read. Never waits, never fails, and
  // reports no latched error; false on a line that is not open. Looks at the device only
  // when the receive queue is empty (or bytes wait to go out), as ReadChar does.
  bool InputWaiting();
  // The oldest received byte, as a text of one byte (1Ah included), waiting without limit
  // for one to arrive. Raises 57 "Device I/O error" for a latched line error (a framing
  // error, an overrun or a break), which clears both latches, else 69 "Communication-buffer
  // overflow" for bytes the device lost because its buffer was full; 52 on a line that is not
  // open. Bytes that arrive while the receive queue is full wait in the device: none is lost
  // to the queue itself. While the queue holds bytes, the oldest is taken without a look at
  // the device; what has arrived meanwhile (with its errors, a hang-up, a Telnet request to
  // answer) is taken in once the queue is empty, or at any wait, close or lending of the port,
  // which top the queue up first: what a close or a lending loses is what a queue kept full
  // would have held.
  Text ReadChar();
  // The key wait: true once a received byte waits to be read, false when none has come
  // within `limitMs` (negative: no limit) on the line's clock. The wait blocks for the time
  // left, waking once a tick only to follow DCD on a port that has it. The local keyboard is
  // not looked at. 52 on a line not open.
  bool WaitForInput(int64_t limitMs);

  // Lends the port to a child program: waits for what is queued as CloseLine does, leaves
  // DTR high, lowers RTS and lets the port go; received bytes not yet read are lost. The line
  // stays open for the door. On a Telnet connection the state agreed on it is put in the
  // environment (kTelnetStateVariable, telnet.h) for the child to go on with. Never fails;
  // does nothing unless the line is open and held.
  void SuspendLine();
  // Ends the program (an ending signal) at once when it has been asked to end: a request
  // that came while a child held the line and was passed on to it is honoured here.
  void EndIfAskedToEnd();
  // Takes the port back after the child, with new, empty queues and the same settings and
  // mode, as OpenLine does from its claim on. Raises 7 "Out of memory" only: when the port
  // cannot be taken back or DSR does not come, the line is left closed, DTR and RTS low,
  // unreported. Does nothing unless the port is lent out.
  void ResumeLine();

  // Open for the door, the port held or lent out.
  bool IsOpen() const { return state_ != State::kClosed; }

 private:
  enum class State { kClosed, kOpen, kLentOut };
  // Whether a wait on the line looks at the break check and the ending signal. The closing on
  // the program's way out ignores them: the program is already ending.
  enum class Endings { kWatched, kIgnored };
  // How a wait on the line came out. The waits report; only their callers end the program.
  enum class WaitEnd {
    kDone,    // what it waited for came (the modem lines up, the last byte gone, the tick)
    kGaveUp,  // a line stayed low, or the device took nothing, for its time-out
    kHungUp,  // the caller has hung up
    kBreak,   // a break was asked for (with Endings::kWatched only)
    kSignal,  // the program has been asked to end (with Endings::kWatched only)
  };

  ErrorNumber TakePort(bool dropInput);
  void LetPortGo(bool keepDtr);
  void MarkClosed() { state_ = State::kClosed; }
  void CloseOnTheWayOut() noexcept;
  WaitEnd AwaitModemLines(int ctsTimeoutMs, int dsrTimeoutMs, Endings endings);
  void ServiceForTaking();
  void SendByte(unsigned char byte);
  void SendRun(std::string_view bytes);
  WaitEnd Drain(Endings endings, bool dropInput = false);
  WaitEnd WaitForTick(bool output, Endings endings, int mostMs = INT_MAX);
  WaitEnd BreakCheck(Endings endings);
  void EndIfBreakAsked();
  static void EndOn(WaitEnd end);

  SerialPort& port_;
  TelnetHandOver& telnet_;
  Clock& clock_;
  Environment& environment_;
  std::function<bool()> breakAsked_;
  LineUart uart_;
  LineSettings settings_;
  LineMode mode_ = LineMode::kSending;
  State state_ = State::kClosed;
  // The last call was a CloseLine that closed the open line.
  bool justClosed_ = false;
};

}  // namespace tarvolin

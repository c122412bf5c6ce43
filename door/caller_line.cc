#include "door/caller_line.h"

#include <new>
#include <vector>

#include "common/ending.h"
#include "common/errors.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/port_table.h"

namespace tarvolin {
namespace {

constexpr unsigned char kLineEnd = 0x0D;
constexpr unsigned char kErrorBit = 0x80;  // set on a byte that came with a line error

SerialPort& Port() { return *Sys().serialPort; }
int64_t NowMs() { return Sys().clock->NowMs(); }
int MsToNextTick() { return static_cast<int>(kTickMs - NowMs() % kTickMs); }

}  // namespace

CallerLine::~CallerLine() { CloseAtTheEnd(); }

void CallerLine::OpenLine(const Text& lineSpec, LineMode mode) {
  std::optional<LineSettings> settings = ReadLineSpec(lineSpec);
  if (!settings) RaiseError(kBadFileName);
  if (state_ != State::kClosed) RaiseError(kFileAlreadyOpen);
  settings_ = *settings;
  mode_ = mode;
  if (ErrorNumber error = TakePort()) RaiseError(error);
}

// Opening from the queues on: 0 with the line open, or the error with the line closed.
ErrorNumber CallerLine::TakePort() {
  try {
    received_ = std::make_unique<ByteQueue>();
    toSend_ = std::make_unique<ByteQueue>();
  } catch (const std::bad_alloc&) {
    received_.reset();
    toSend_.reset();
    return kOutOfMemory;
  }
  std::string device = PortDevice(settings_.port, *Sys().environment);
  ErrorNumber claim = device.empty() ? kDeviceUnavailable : Port().Claim(device);
  if (claim != kNoError) {
    received_.reset();
    toSend_.reset();
    return claim;
  }
  state_ = State::kOpen;
  held_ = lineError_ = overflow_ = hungUp_ = false;

  Port().SetModemLines(true, false);
  ErrorNumber error =
      !SpeedInTable(settings_.speed) ? kBadFileName : Port().Configure(settings_.speed);
  if (error == kNoError) {
    Port().SetModemLines(true, true);
    // Only DSR is awaited here; CTS and the carrier are not.
    if (!AwaitModemLines(-1, settings_.openTimeoutMs, true)) error = kDeviceTimeout;
  }
  if (error != kNoError) {
    LetPortGo(false);
    Forget();
  }
  return error;
}

// Lowers RTS, and DTR unless `keepDtr`, gives the device back and frees both queues.
void CallerLine::LetPortGo(bool keepDtr) {
  Port().SetModemLines(keepDtr, false);
  Port().Release();
  received_.reset();
  toSend_.reset();
}

// The line is closed.
void CallerLine::Forget() { state_ = State::kClosed; }

// CloseLine as the ending runs it: the program is already on its way out, so neither the
// break key nor a hang-up nor another request to end interrupts the closing, and nothing is
// raised.
void CallerLine::CloseAtTheEnd() {
  if (state_ == State::kOpen) {
    Drain(false);
    LetPortGo(false);
  }
  Forget();
}

// What the port's interrupt did: follow the modem lines, take in as much of what has arrived
// as the receive queue has room for (latching errors), and, unless CTS or DSR holds the
// transmitter, hand queued bytes to the device. What does not fit stays in the device, whose
// own buffer holds it until the door reads on; the overflow is latched only when the device
// reports that it lost bytes for want of room.
void CallerLine::Service() {
  lines_ = Port().ReadModemLines();
  held_ = !lines_.cts || !lines_.dsr;
  if (lines_.present && lines_.dcd) carrierSeen_ = true;
  if (lines_.present && !lines_.dcd && carrierSeen_) hungUp_ = true;

  std::vector<ReceivedByte> arrived;
  bool overrun = false;
  bool lost = false;
  Port().Receive(received_->Room(), &arrived, &overrun, &lost);
  if (overrun) lineError_ = true;
  if (lost) overflow_ = true;
  for (ReceivedByte byte : arrived) {
    if (byte.error) lineError_ = true;
    received_->Push(byte.error ? byte.value | kErrorBit : byte.value);
  }

  while (!held_ && !toSend_->Empty()) {
    size_t taken = Port().Send(toSend_->FirstRun());
    if (taken == 0) break;
    toSend_->Drop(taken);
  }
  if (Port().HungUp()) hungUp_ = true;
}

// Waits until DSR, and CTS unless its time-out is negative, are high. Elapsed time counts in
// whole ticks from the first look at which a line was low; false once a line still low has
// been waited on for its time-out. `holding`: the door's own wait, which a Ctrl+Break, a
// hang-up or a request to end cuts short by ending the door; otherwise a hang-up gives false.
bool CallerLine::AwaitModemLines(int ctsTimeoutMs, int dsrTimeoutMs, bool holding) {
  int64_t firstLowTick = -1;
  for (;;) {
    Service();
    if (hungUp_) {
      if (holding) EndProgram(EndingKind::kHangUp);
      return false;
    }
    bool ctsLow = ctsTimeoutMs >= 0 && !lines_.cts;
    bool dsrLow = !lines_.dsr;
    if (!ctsLow && !dsrLow) return true;
    if (holding && BreakKeyTyped()) EndProgram(EndingKind::kBreak);
    int64_t tick = Ticks(*Sys().clock);
    if (firstLowTick < 0) firstLowTick = tick;
    int64_t waitedMs = (tick - firstLowTick) * kTickMs;
    if ((ctsLow && waitedMs >= ctsTimeoutMs) || (dsrLow && waitedMs >= dsrTimeoutMs)) {
      return false;
    }
    WaitForTick(false, holding);
  }
}

// Blocks until the next tick of the timer, or sooner when the device can take more bytes
// (`output`). In the door's own waits (`holding`) a request to end ends the door.
void CallerLine::WaitForTick(bool output, bool holding) {
  PortWait what;
  what.output = output;
  what.endingSignal = holding;
  what.timeoutMs = MsToNextTick();
  if (Port().Wait(what) == PortWake::kEndingSignal) EndProgram(EndingKind::kSignal);
}

void CallerLine::SendText(std::string_view text) {
  if (state_ != State::kOpen) RaiseError(kBadFileNameOrNumber);
  if (mode_ == LineMode::kReading) RaiseError(kBadFileMode);
  for (char c : text) SendByte(static_cast<unsigned char>(c));
}

void CallerLine::SendLineEnd() {
  if (state_ != State::kOpen) RaiseError(kBadFileNameOrNumber);
  if (mode_ == LineMode::kReading) RaiseError(kBadFileMode);
  SendByte(kLineEnd);
}

void CallerLine::SendByte(unsigned char byte) {
  for (;;) {
    if (!AwaitModemLines(settings_.ctsTimeoutMs, settings_.dsrTimeoutMs, true))
      RaiseError(kDeviceTimeout);
    if (!toSend_->Full()) break;
    // A full queue alone sets no time limit; the modem lines are looked at again each tick.
    if (BreakKeyTyped()) EndProgram(EndingKind::kBreak);
    WaitForTick(true, true);
  }
  toSend_->Push(byte);
  Service();  // an idle transmitter takes it at once
}

// Closing's wait: until the transmit queue is empty and the device has put the last byte on
// the wire. What is still queued is dropped, with no error, when CTS or DSR stays low for its
// time-out, when the device takes nothing for as long (a pseudo-terminal whose reader has
// stopped reading would otherwise keep the door for ever), or when the line has hung up.
void CallerLine::Drain(bool holding) {
  size_t left = SIZE_MAX;
  int64_t lastProgressMs = NowMs();
  for (Service();; Service()) {
    if (hungUp_) {
      if (holding) EndProgram(EndingKind::kHangUp);
      break;
    }
    size_t stillToGo = toSend_->Count() + Port().OutputPending();
    if (stillToGo == 0) return;
    if (stillToGo < left) {
      left = stillToGo;
      lastProgressMs = NowMs();
    } else if (NowMs() - lastProgressMs >= settings_.ctsTimeoutMs) {
      break;
    }
    if (!AwaitModemLines(settings_.ctsTimeoutMs, settings_.dsrTimeoutMs, holding)) break;
    if (holding && BreakKeyTyped()) EndProgram(EndingKind::kBreak);
    WaitForTick(!toSend_->Empty(), holding);
  }
  toSend_->Clear();
}

void CallerLine::CloseLine() {
  if (state_ == State::kClosed) return;
  if (state_ == State::kOpen) {
    Drain(true);
    LetPortGo(false);
  }
  Forget();
  if (hungUp_) EndProgram(EndingKind::kHangUp);
}

bool CallerLine::InputWaiting() {
  if (state_ != State::kOpen) return false;
  Service();
  return !received_->Empty();
}

Text CallerLine::ReadChar() {
  if (state_ != State::kOpen) RaiseError(kBadFileNameOrNumber);
  for (;;) {
    Service();
    if (hungUp_) EndProgram(EndingKind::kHangUp);
    if (lineError_) {
      lineError_ = overflow_ = false;
      RaiseError(kDeviceIoError);
    }
    if (overflow_) {
      overflow_ = false;
      RaiseError(kCommunicationBufferOverflow);
    }
    if (!received_->Empty()) return Text(1, static_cast<char>(received_->Pop()));
    if (BreakKeyTyped()) EndProgram(EndingKind::kBreak);
    PortWait what;
    what.input = true;
    what.endingSignal = true;
    what.timeoutMs = MsToNextTick();
    if (Port().Wait(what) == PortWake::kEndingSignal) EndProgram(EndingKind::kSignal);
  }
}

void CallerLine::WaitForInput() {
  if (state_ != State::kOpen) RaiseError(kBadFileNameOrNumber);
  for (;;) {
    Service();
    if (hungUp_) EndProgram(EndingKind::kHangUp);
    if (!received_->Empty()) return;
    PortWait what;
    what.input = true;
    what.endingSignal = true;
    // DCD has no event of its own: once it has been high it is looked at once a tick.
    what.timeoutMs = lines_.present && carrierSeen_ ? MsToNextTick() : -1;
    if (Port().Wait(what) == PortWake::kEndingSignal) EndProgram(EndingKind::kSignal);
  }
}

void CallerLine::SuspendLine() {
  if (state_ != State::kOpen) return;
  Drain(true);
  if (hungUp_) EndProgram(EndingKind::kHangUp);
  LetPortGo(true);
  state_ = State::kLentOut;
}

void CallerLine::ResumeLine() {
  if (state_ != State::kLentOut) return;
  Forget();
  if (TakePort() == kOutOfMemory) RaiseError(kOutOfMemory);
}

}  // namespace tarvolin

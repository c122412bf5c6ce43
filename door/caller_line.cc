#include "door/caller_line.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "common/ending.h"
#include "common/errors.h"
#include "platform/codecs/port_table.h"
#include "platform/codecs/telnet.h"
#include "platform/line_speeds.h"

namespace tarvolin {
namespace {

constexpr unsigned char kLineEnd = 0x0D;

int MsToNextTick(Clock& clock) { return static_cast<int>(kTickMs - clock.NowMs() % kTickMs); }

// About how long `bytes` take on the wire at `bitsPerSecond` (ten bits a byte), at least 1 ms;
// INT_MAX for a speed that tells nothing.
int MsOnTheWire(size_t bytes, int bitsPerSecond) {
  if (bitsPerSecond <= 0) return INT_MAX;
  uint64_t ms = static_cast<uint64_t>(bytes) * 10000 / static_cast<uint64_t>(bitsPerSecond);
  return static_cast<int>(std::clamp<uint64_t>(ms, 1, INT_MAX));
}

}  // namespace

CallerLine::CallerLine(SerialPort& port, TelnetHandOver& telnet, Clock& clock,
                       Environment& environment, std::function<bool()> breakAsked)
    : port_(port),
      telnet_(telnet),
      clock_(clock),
      environment_(environment),
      breakAsked_(std::move(breakAsked)),
      uart_(port) {}

CallerLine::~CallerLine() { CloseOnTheWayOut(); }

void CallerLine::OpenLine(const Text& lineSpec, LineMode mode) {
  bool dropInput = !justClosed_;
  justClosed_ = false;
  std::optional<LineSettings> settings = ReadLineSpec(lineSpec);
  if (!settings) RaiseError(kBadFileName);
  if (state_ != State::kClosed) RaiseError(kFileAlreadyOpen);
  settings_ = *settings;
  mode_ = mode;
  if (ErrorNumber error = TakePort(dropInput)) RaiseError(error);
}

// Opening from the queues on: 0 with the line open, or the error with the line closed. What
// the device holds is dropped when `dropInput`.
ErrorNumber CallerLine::TakePort(bool dropInput) {
  if (!uart_.MakeQueues()) return kOutOfMemory;
  std::string device = PortDevice(settings_.port, environment_);
  ErrorNumber claim = device.empty() ? kDeviceUnavailable : port_.Claim(device);
  if (claim != kNoError) {
    uart_.FreeQueues();
    return claim;
  }
  state_ = State::kOpen;

  port_.SetModemLines(true, false);
  ErrorNumber error = !SpeedOpensLine(settings_.speed, port_.ReadModemLines().present)
                          ? kBadFileName
                          : port_.Configure(settings_.speed);
  if (error == kNoError) {
    if (dropInput) port_.DropInput();
    port_.SetModemLines(true, true);
    // Only DSR is awaited here; CTS and the carrier are not.
    WaitEnd dsr = AwaitModemLines(-1, settings_.openTimeoutMs, Endings::kWatched);
    EndOn(dsr);
    if (dsr != WaitEnd::kDone) error = kDeviceTimeout;
  }
  if (error != kNoError) {
    LetPortGo(false);
    MarkClosed();
  }
  return error;
}

// Lowers RTS, and DTR unless `keepDtr`, gives the device back and frees both queues.
void CallerLine::LetPortGo(bool keepDtr) {
  port_.SetModemLines(keepDtr, false);
  port_.Release();
  uart_.FreeQueues();
}

// CloseLine as the program's ending runs it: the program is already on its way out, so
// neither a break nor a hang-up nor another request to end interrupts the closing, and
// nothing is raised.
void CallerLine::CloseOnTheWayOut() noexcept {
  if (state_ == State::kOpen) {
    Drain(Endings::kIgnored);
    LetPortGo(false);
  }
  MarkClosed();
}

void CallerLine::EndIfBreakAsked() { EndOn(BreakCheck(Endings::kWatched)); }

// Ends the program for a wait cut short by a hang-up, a break or a request to end.
void CallerLine::EndOn(WaitEnd end) {
  if (end == WaitEnd::kHungUp) EndProgram(EndingKind::kHangUp);
  if (end == WaitEnd::kBreak) EndProgram(EndingKind::kBreak);
  if (end == WaitEnd::kSignal) EndProgram(EndingKind::kSignal);
}

// kBreak when endings are watched and the break check says a break was asked for.
CallerLine::WaitEnd CallerLine::BreakCheck(Endings endings) {
  return endings == Endings::kWatched && breakAsked_() ? WaitEnd::kBreak : WaitEnd::kDone;
}

// Waits until DSR, and CTS unless its time-out is negative, are high. Elapsed time counts in
// whole ticks from the first look at which a line was low; kGaveUp once a line still low has
// been waited on for its time-out. A hang-up, and where endings are watched a break or a
// request to end, cut it short.
CallerLine::WaitEnd CallerLine::AwaitModemLines(int ctsTimeoutMs, int dsrTimeoutMs,
                                                Endings endings) {
  int64_t firstLowTick = -1;
  for (;;) {
    uart_.Service();
    if (uart_.HungUp()) return WaitEnd::kHungUp;
    bool ctsLow = ctsTimeoutMs >= 0 && !uart_.Lines().cts;
    bool dsrLow = !uart_.Lines().dsr;
    if (!ctsLow && !dsrLow) return WaitEnd::kDone;
    if (BreakCheck(endings) == WaitEnd::kBreak) return WaitEnd::kBreak;
    int64_t tick = Ticks(clock_);
    if (firstLowTick < 0) firstLowTick = tick;
    int64_t waitedMs = (tick - firstLowTick) * kTickMs;
    if ((ctsLow && waitedMs >= ctsTimeoutMs) || (dsrLow && waitedMs >= dsrTimeoutMs)) {
      return WaitEnd::kGaveUp;
    }
    if (WaitForTick(false, endings) == WaitEnd::kSignal) return WaitEnd::kSignal;
  }
}

// Blocks until the next tick of the timer, or sooner when the device can take more bytes
// (`output`) or `mostMs` have passed; kSignal when endings are watched and the program has
// been asked to end.
CallerLine::WaitEnd CallerLine::WaitForTick(bool output, Endings endings, int mostMs) {
  PortWait what;
  what.output = output;
  what.endingSignal = endings == Endings::kWatched;
  what.timeoutMs = std::min(MsToNextTick(clock_), mostMs);
  PortWake wake = port_.Wait(what);
  return what.endingSignal && wake == PortWake::kEndingSignal ? WaitEnd::kSignal : WaitEnd::kDone;
}

void CallerLine::SendText(std::string_view text) {
  if (state_ != State::kOpen) RaiseError(kBadFileNameOrNumber);
  if (mode_ == LineMode::kReading) RaiseError(kBadFileMode);
  if (uart_.Lines().present) {
    for (char c : text) SendByte(static_cast<unsigned char>(c));
  } else {
    SendRun(text);
  }
}

void CallerLine::SendLineEnd() {
  if (state_ != State::kOpen) RaiseError(kBadFileNameOrNumber);
  const char lineEnd = kLineEnd;
  SendText(std::string_view(&lineEnd, 1));
}

void CallerLine::SendByte(unsigned char byte) {
  for (;;) {
    WaitEnd lines = AwaitModemLines(settings_.ctsTimeoutMs, settings_.dsrTimeoutMs,
                                    Endings::kWatched);
    EndOn(lines);
    if (lines == WaitEnd::kGaveUp) RaiseError(kDeviceTimeout);
    if (!uart_.ToSend().Full()) break;
    // A full queue alone sets no time limit; the modem lines are looked at again each tick.
    EndIfBreakAsked();
    EndOn(WaitForTick(true, Endings::kWatched));
  }
  uart_.ToSend().Push(byte);
  uart_.Service();  // an idle transmitter takes it at once
}

// A line without modem lines never stops the flow, so the bytes need not go one at a time:
// they are queued, and the queue goes to the device when it is full or at the next look at
// the line (Service: every wait, read, close and lending of the port makes one), in as few
// writes as the device takes them in. Nothing is held past a wait. A hang-up the device
// reported at an earlier pass or hand-over ends the program before anything is queued; one
// since shows at the next hand-over. A full queue that the device takes nothing of waits
// without limit, as SendByte's does.
void CallerLine::SendRun(std::string_view bytes) {
  while (!bytes.empty()) {
    if (uart_.HungUp()) EndProgram(EndingKind::kHangUp);
    if (uart_.ToSend().Full()) {
      uart_.HandOver();
      if (uart_.HungUp() || !uart_.ToSend().Full()) continue;
      EndIfBreakAsked();
      EndOn(WaitForTick(true, Endings::kWatched));
      uart_.Service();
      continue;
    }
    size_t count = std::min(uart_.ToSend().Room(), bytes.size());
    for (char c : bytes.substr(0, count)) uart_.ToSend().Push(static_cast<unsigned char>(c));
    bytes.remove_prefix(count);
  }
}

// Closing's wait: until the transmit queue is empty and the device has put the last byte on
// the wire. What is still queued is dropped, with no error, when CTS or DSR stays low for its
// time-out, when the device takes nothing for as long (a pseudo-terminal whose reader has
// stopped reading would otherwise keep the door for ever), or when the line has hung up.
// With `dropInput`, what arrives while bytes of ours are still queued is dropped, the device's
// part too; what comes once the last of them is handed over is left there. Once only the
// device's own bytes are left, the wait ends about when they should have gone at the line's
// speed, not a tick later: the caller, who has the last byte, may answer at once.
// kDone once all has gone, kGaveUp when the rest was dropped, kHungUp: the rest dropped too
// where endings are ignored. Where they are watched, a hang-up, a break or a request to end
// returns at once with the queue as it is, for the caller to end the program with.
CallerLine::WaitEnd CallerLine::Drain(Endings endings, bool dropInput) {
  size_t left = SIZE_MAX;
  int64_t lastProgressMs = clock_.NowMs();
  WaitEnd end = WaitEnd::kDone;
  for (;;) {
    if (dropInput && !uart_.ToSend().Empty()) port_.DropInput();
    uart_.Service();
    if (uart_.HungUp()) {
      end = WaitEnd::kHungUp;
      break;
    }
    size_t onDevice = port_.OutputPending();
    size_t stillToGo = uart_.ToSend().Count() + onDevice;
    if (stillToGo == 0) return WaitEnd::kDone;
    if (stillToGo < left) {
      left = stillToGo;
      lastProgressMs = clock_.NowMs();
    } else if (clock_.NowMs() - lastProgressMs >= settings_.ctsTimeoutMs) {
      end = WaitEnd::kGaveUp;
      break;
    }
    end = AwaitModemLines(settings_.ctsTimeoutMs, settings_.dsrTimeoutMs, endings);
    if (end == WaitEnd::kDone) end = BreakCheck(endings);
    if (end != WaitEnd::kDone) break;
    bool queued = !uart_.ToSend().Empty();
    end = WaitForTick(queued, endings, queued ? INT_MAX : MsOnTheWire(onDevice, settings_.speed));
    if (end != WaitEnd::kDone) break;
  }
  if (endings == Endings::kWatched && end != WaitEnd::kGaveUp) return end;
  uart_.ToSend().Clear();
  return end;
}

void CallerLine::CloseLine() {
  if (state_ == State::kClosed) return;
  bool hungUp = false;
  bool wasOpen = state_ == State::kOpen;
  if (wasOpen) {
    EndOn(Drain(Endings::kWatched, true));
    hungUp = uart_.HungUp();
    LetPortGo(false);
  }
  MarkClosed();
  if (hungUp) EndProgram(EndingKind::kHangUp);
  justClosed_ = wasOpen;
}

// The look at the line before a byte is taken. While the receive queue still holds bytes and
// none wait to go out, the device is left alone: the queue's bytes are the oldest whatever has
// arrived since, and what the device holds is taken in at the next look that finds the queue
// empty, or at any wait, close or lending of the port, each of which serves the line in full
// and so tops the queue up as the UART would have. Keys come in by the queue's room, not one
// read for each byte taken.
void CallerLine::ServiceForTaking() {
  if (uart_.Received().Empty() || !uart_.ToSend().Empty()) uart_.Service();
}

bool CallerLine::InputWaiting() {
  if (state_ != State::kOpen) return false;
  ServiceForTaking();
  return !uart_.Received().Empty();
}

Text CallerLine::ReadChar() {
  if (state_ != State::kOpen) RaiseError(kBadFileNameOrNumber);
  for (;;) {
    ServiceForTaking();
    if (uart_.HungUp()) EndProgram(EndingKind::kHangUp);
    if (ErrorNumber latched = uart_.TakeLatchedError()) RaiseError(latched);
    if (!uart_.Received().Empty()) return Text(1, static_cast<char>(uart_.Received().Pop()));
    EndIfBreakAsked();
    PortWait what;
    what.input = true;
    what.endingSignal = true;
    what.timeoutMs = MsToNextTick(clock_);
    if (port_.Wait(what) == PortWake::kEndingSignal) EndProgram(EndingKind::kSignal);
  }
}

bool CallerLine::WaitForInput(int64_t limitMs) {
  if (state_ != State::kOpen) RaiseError(kBadFileNameOrNumber);
  int64_t deadline = limitMs < 0 ? -1 : clock_.NowMs() + limitMs;
  for (;;) {
    uart_.Service();
    if (uart_.HungUp()) EndProgram(EndingKind::kHangUp);
    if (!uart_.Received().Empty()) return true;
    int64_t left = deadline < 0 ? -1 : deadline - clock_.NowMs();
    if (deadline >= 0 && left <= 0) return false;
    PortWait what;
    what.input = true;
    what.endingSignal = true;
    what.timeoutMs = left < 0 ? -1 : static_cast<int>(std::min<int64_t>(left, INT_MAX));
    // DCD has no event of its own: once it has been high it is looked at once a tick.
    if (uart_.Lines().present && uart_.CarrierSeen()) {
      int tick = MsToNextTick(clock_);
      if (what.timeoutMs < 0 || tick < what.timeoutMs) what.timeoutMs = tick;
    }
    if (port_.Wait(what) == PortWake::kEndingSignal) EndProgram(EndingKind::kSignal);
  }
}

void CallerLine::EndIfAskedToEnd() {
  PortWait what;
  what.endingSignal = true;
  what.timeoutMs = 0;
  if (port_.Wait(what) == PortWake::kEndingSignal) EndProgram(EndingKind::kSignal);
}

void CallerLine::SuspendLine() {
  if (state_ != State::kOpen) return;
  EndOn(Drain(Endings::kWatched));
  if (uart_.HungUp()) EndProgram(EndingKind::kHangUp);
  LetPortGo(true);
  // The program that borrows a Telnet connection goes on with what has been agreed on it.
  if (std::string telnet = telnet_.TelnetState(); !telnet.empty()) {
    environment_.Set(kTelnetStateVariable, telnet);
  }
  state_ = State::kLentOut;
}

void CallerLine::ResumeLine() {
  if (state_ != State::kLentOut) return;
  MarkClosed();
  if (TakePort(true) == kOutOfMemory) RaiseError(kOutOfMemory);
}

}  // namespace tarvolin

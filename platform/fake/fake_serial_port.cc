/*
 * Plays a serial line in memory: arriving bytes queue in `incoming` until Receive takes them, and
 * Send adds to `sent` as far as `room` allows. Neither passes bytes until Claim has succeeded.
 * Wait advances the clock from one event scheduled with At to the next, until something watched is
 * ready or the deadline comes.
 */
#include "platform/fake/fake_serial_port.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/fake/fake_clock.h"

namespace tarvolin {

void FakeSerialPort::Type(const std::string& bytes) {
  for (char c : bytes) incoming.push_back({static_cast<unsigned char>(c), false});
}

void FakeSerialPort::TypeWithFramingError(unsigned char byte) { incoming.push_back({byte, true}); }

// A break arrives as a zero byte with a framing error, just as TypeWithFramingError(0) would.
void FakeSerialPort::SendBreak() { incoming.push_back({0, true}); }

void FakeSerialPort::At(int64_t afterMs, std::function<void()> event) {
  events_.emplace(clock_.now + afterMs, std::move(event));
}

ErrorNumber FakeSerialPort::Claim(const std::string& device) {
  log.push_back("claim " + device);
  if (!devices.count(device) || !claimed.empty()) return kDeviceUnavailable;
  claimed = device;
  hungUp = false;
  dtr = rts = true;  // they rise as the device opens
  return kNoError;
}

ErrorNumber FakeSerialPort::Configure(int bitsPerSecond) {
  log.push_back("speed " + std::to_string(bitsPerSecond));
  speed = bitsPerSecond;
  return kNoError;
}

void FakeSerialPort::SetModemLines(bool newDtr, bool newRts) {
  log.push_back(std::string("dtr ") + (newDtr ? "1" : "0") + " rts " + (newRts ? "1" : "0"));
  dtr = newDtr;
  rts = newRts;
}

ModemLines FakeSerialPort::ReadModemLines() {
  // The answer is then fixed, whatever else the test put in `lines`.
  if (!lines.present) return ModemLines{false, true, true, true};
  return lines;
}

void FakeSerialPort::Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* lineLost,
                             bool* bufferLost) {
  if (claimed.empty()) return;
  size_t taken = std::min(most, incoming.size());
  bytes->insert(bytes->end(), incoming.begin(), incoming.begin() + static_cast<long>(taken));
  incoming.erase(incoming.begin(), incoming.begin() + static_cast<long>(taken));
  // Set but not cleared here, so the caller must start both flags as false.
  if (overrun) *lineLost = true;
  if (overflow) *bufferLost = true;
  overrun = overflow = false;
}

size_t FakeSerialPort::Send(std::string_view bytes) {
  if (claimed.empty() || hungUp) return 0;
  size_t taken = std::min(room, bytes.size());
  if (taken == 0) return 0;
  // SIZE_MAX means no limit and is not counted down. With room 5, sending 8 takes 5, and the next
  // Send takes 0 until the test raises `room`.
  if (room != SIZE_MAX) room -= taken;
  sent.append(bytes.substr(0, taken));
  if (log.empty() || log.back() != "send") log.push_back("send");
  return taken;
}

PortWake FakeSerialPort::Wait(const PortWait& what) {
  auto woken = [&]() -> std::optional<PortWake> {
    // Tested first, so the ending signal wins over a line that is ready too.
    if (what.endingSignal && endingSignal) return PortWake::kEndingSignal;
    if (!claimed.empty() && (hungUp || (what.input && !incoming.empty()) ||
                             (what.output && room > 0))) {
      return PortWake::kLine;
    }
    return std::nullopt;
  };
  RunDueEvents();
  if (auto wake = woken()) return *wake;
  constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
  int64_t deadline = what.timeoutMs < 0 ? kNever : clock_.now + what.timeoutMs;
  for (;;) {
    int64_t next = events_.empty() ? kNever : events_.begin()->first;
    // An event due exactly at the deadline still runs, and may wake the program, before the
    // time-out is reported.
    if (next > deadline) {
      if (deadline == kNever) throw std::logic_error("the program waits for ever on the line");
      clock_.now = deadline;
      return PortWake::kDeadline;
    }
    clock_.now = std::max(clock_.now, next);
    RunDueEvents();
    if (auto wake = woken()) return *wake;
  }
}

void FakeSerialPort::Release() {
  if (claimed.empty()) return;
  log.push_back("release");
  claimed.clear();
}

void FakeSerialPort::RunDueEvents() {
  while (!events_.empty() && events_.begin()->first <= clock_.now) {
    // Taken out before it runs, so an event that itself calls Wait is not run a second time.
    std::function<void()> event = std::move(events_.begin()->second);
    events_.erase(events_.begin());
    event();
  }
}

}  // namespace tarvolin

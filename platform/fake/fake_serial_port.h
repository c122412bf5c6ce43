// A serial port for tests, driven by the fake clock: the test sets the modem lines, puts bytes
// (with framing errors, breaks, overruns) on the line as the caller would send them, limits
// what the device takes, hangs the line up or asks the program to end, and schedules any of
// that for a later moment. A Wait moves the clock on instead of sleeping.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "platform/telnet_hand_over.h"

namespace tarvolin {

class FakeClock;

class FakeSerialPort : public SerialPort, public TelnetHandOver {
 public:
  explicit FakeSerialPort(FakeClock& clock) : clock_(clock) {}

  std::set<std::string> devices = {"/dev/ttyS0", "/dev/ttyS1"};  // the ones that exist
  ModemLines lines;                   // what the other side shows; `present` false: none
  std::deque<ReceivedByte> incoming;  // arrived and not yet taken by Receive
  bool overrun = false;   // the receiver lost bytes (a line error); reported once by Receive
  bool overflow = false;  // the device's buffer was full and lost bytes; reported once
  size_t room = SIZE_MAX;             // bytes the device takes from now on (SIZE_MAX: any)
  size_t outputPending = 0;           // bytes taken and not yet on the wire
  bool hungUp = false;
  bool endingSignal = false;
  std::string telnetState;  // what TelnetState gives

  // What the program did: the device it holds ("" when none), the line levels it set, the
  // speed, the bytes that left, and a log of "claim DEV", "dtr 1 rts 0", "speed 2400",
  // "send" (once for each run of sends), "release".
  std::string claimed;
  bool dtr = false;
  bool rts = false;
  int speed = 0;
  std::string sent;
  std::vector<std::string> log;

  // The caller sends bytes / one byte with a framing error / a break.
  void Type(const std::string& bytes);
  void TypeWithFramingError(unsigned char byte);
  void SendBreak();
  // Runs `event` once the clock has reached now + `afterMs`, inside a Wait of the program.
  void At(int64_t afterMs, std::function<void()> event);

  ErrorNumber Claim(const std::string& device) override;
  ErrorNumber Configure(int bitsPerSecond) override;
  void DropInput() override { incoming.clear(); }
  void SetModemLines(bool dtr, bool rts) override;
  ModemLines ReadModemLines() override;
  void Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
               bool* overflow) override;
  size_t Send(std::string_view bytes) override;
  size_t OutputPending() override { return outputPending; }
  bool HungUp() override { return hungUp; }
  std::string TelnetState() override { return telnetState; }
  // Returns at once when something watched is ready; otherwise moves the clock to the next
  // scheduled event or the time-out, whichever comes first. A wait without time-out that
  // nothing scheduled could end throws std::logic_error: the test forgot its caller.
  PortWake Wait(const PortWait& what) override;
  void Release() override;

 private:
  void RunDueEvents();
  FakeClock& clock_;
  std::multimap<int64_t, std::function<void()>> events_;  // clock time -> event
};

}  // namespace tarvolin

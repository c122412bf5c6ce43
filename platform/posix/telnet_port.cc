// The door's requests go out at the first claim of the connection in this program, with
// nothing waited for (the layer takes them as in force until the client refuses), and the
// layer, with what was agreed, outlives the release so that a later claim goes on with it.
// Answers go out as they arise. CR LF from a client not in BINARY is one key here. Since a
// byte from the wire gives at most one data byte, reading no more wire bytes than the line has
// room for keeps the receive limit. What the encoding adds to a send waits here until the
// descriptor takes it; no new byte is taken meanwhile. What waits for the connection is
// bounded: while it holds kMostWaiting bytes, nothing more is read from the caller and the
// waits watch for room instead, so a caller that sends requests and never reads the answers
// holds the door still, not its memory.
#include "platform/posix/telnet_port.h"

#include <algorithm>

#include "platform/posix/port_steps.h"

namespace tarvolin {
namespace {

// The most data bytes encoded for a Telnet connection at once.
constexpr size_t kTelnetPiece = 4096;
// The most bytes that wait for a Telnet connection before nothing more is read from it. An
// answer is never longer than the request it answers, so a read of no more than the room
// left keeps to it.
constexpr size_t kMostWaiting = 16 * 1024;
// The most wire bytes taken from the connection at once.
constexpr size_t kMostRead = 4096;

}  // namespace

ErrorNumber TelnetPort::Claim(const std::string& device) {
  Release();
  if (ErrorNumber error = connection_.Claim(device)) return error;
  if (!telnet_ || telnetInput_ != connection_.Input()) {
    telnet_.emplace();
    telnet_->TakeCrLfAsOneKey();
    telnetInput_ = connection_.Input();
    wire_ = telnet_->Start();
    FlushWire();
  }
  return kNoError;
}

// Drops what has arrived, as a receiver's flush does, through the layer, so that the
// client's answers and requests among it still count.
void TelnetPort::DropInput() {
  if (connection_.Claimed()) DropByReceiving(*this);
}

// Takes what the connection holds, up to `most` data bytes, as long as what waits to go out
// to it leaves room for the answers.
void TelnetPort::Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
                         bool* overflow) {
  if (!connection_.Claimed()) return;
  FlushWire();
  std::vector<ReceivedByte> received;
  std::string wire, data;
  for (size_t taken = 0; !HungUp() && taken < most && wire_.size() < kMostWaiting;) {
    received.clear();
    connection_.Receive(std::min({kMostRead, most - taken, kMostWaiting - wire_.size()}),
                        &received, overrun, overflow);
    if (received.empty()) break;
    wire.clear();
    for (ReceivedByte byte : received) wire.push_back(static_cast<char>(byte.value));
    data.clear();
    telnet_->Receive(wire, &data, &wire_);
    for (char c : data) bytes->push_back(ReceivedByte{static_cast<unsigned char>(c), false});
    taken += data.size();
  }
  FlushWire();
}

// Takes leading bytes of `bytes` for the connection; none while the encoding of earlier ones
// still waits.
size_t TelnetPort::Send(std::string_view bytes) {
  if (!connection_.Claimed() || bytes.empty()) return 0;
  FlushWire();
  if (!wire_.empty() || HungUp()) return 0;
  // A CR goes out with the LF after it, so that the encoding sees the pair.
  size_t count = std::min(bytes.size(), kTelnetPiece);
  if (count < bytes.size() && bytes[count - 1] == '\r') ++count;
  wire_ = telnet_->Send(bytes.substr(0, count));
  FlushWire();
  return count;
}

size_t TelnetPort::OutputPending() {
  if (!connection_.Claimed()) return 0;
  FlushWire();
  return connection_.OutputPending() + wire_.size();
}

PortWake TelnetPort::Wait(const PortWait& what) {
  // Answers that wait go out as soon as the connection takes them; while they fill the room,
  // the caller's input waits for that.
  PortWait onWire = what;
  onWire.output = what.output || !wire_.empty();
  onWire.input = what.input && wire_.size() < kMostWaiting;
  return connection_.Wait(onWire);
}

void TelnetPort::Release() {
  if (!connection_.Claimed()) return;
  FlushWire();  // what does not go now would come amid the transfer program's bytes
  wire_.clear();
  connection_.Release();
}

// Hands the connection what waits for it as far as it takes it now; a hang-up drops it.
void TelnetPort::FlushWire() {
  while (!wire_.empty() && !HungUp()) {
    size_t taken = connection_.Send(wire_);
    if (taken == 0) {
      if (HungUp()) wire_.clear();
      return;
    }
    wire_.erase(0, taken);
  }
}

}  // namespace tarvolin

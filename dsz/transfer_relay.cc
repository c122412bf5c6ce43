/*
 * Passes bytes between caller and program, with Telnet nearest the caller, so that the ZModem
 * follower sees plain bytes in both directions. FromCaller also decides whether streamed upload
 * data is held for a larger piece. WakeAtMs gives the earlier of the follower's deadline and the
 * end of the hold, and AtTime must then be called to act on them.
 */
#include "dsz/transfer_relay.h"

#include "dsz/dsz_message.h"

namespace tarvolin {

void TransferRelay::FromCaller(std::string_view wire, std::string* toProgram,
                               std::string* toCaller) {
  if (!telnet_) {
    follower_.FromCaller(wire);
    toProgram->append(wire);
  } else {
    size_t start = toProgram->size();
    telnet_->Receive(wire, toProgram, toCaller);
    // toProgram may still contain bytes from earlier calls, which the follower has seen; it gets
    // only those added now.
    follower_.FromCaller(std::string_view(*toProgram).substr(start));
  }
  bool hold = follower_.CallerStreaming() && !toProgram->empty() &&
              toProgram->size() < kHeldPiece;
  // Set only when a hold begins, so further small pieces do not prolong it: bytes held from 100 ms
  // go by 105.
  if (hold && !holding_) heldSinceMs_ = clock_.NowMs();
  holding_ = hold;
}

void TransferRelay::ProgramBytesPassed(uint64_t count) {
  bytesFromProgram_ += count;
  lastBytesFromProgramMs_ = clock_.NowMs();
}

void TransferRelay::FromProgram(std::string_view bytes, std::string* toCaller) {
  ProgramBytesPassed(bytes.size());
  follower_.FromProgram(bytes, lastBytesFromProgramMs_);
  if (telnet_) {
    toCaller->append(telnet_->Send(bytes));
  } else {
    toCaller->append(bytes);
  }
}

int64_t TransferRelay::WakeAtMs() const {
  int64_t wake = follower_.WakeAtMs();
  if (holding_ && (wake < 0 || heldSinceMs_ + kMostHeldMs < wake)) {
    wake = heldSinceMs_ + kMostHeldMs;
  }
  return wake < 0 ? kNoWake : wake;
}

void TransferRelay::AtTime(int64_t nowMs, std::string* toProgram) {
  if (holding_ && nowMs >= heldSinceMs_ + kMostHeldMs) holding_ = false;
  follower_.AtTime(nowMs, toProgram);
}

TelnetLayer HandedOverTelnet(Environment& environment, ThisProcess& process) {
  std::optional<std::string> saved = environment.Get(kTelnetStateVariable);
  if (!saved) return TelnetLayer();
  std::optional<TelnetLayer> layer = TelnetLayer::Restore(*saved);
  if (layer) return *layer;
  TellSysop(process,
            "TARVOLIN_TELNET_STATE is not a Telnet state the door hands over; "
            "taking the connection as negotiated nothing");
  return TelnetLayer();
}

}  // namespace tarvolin

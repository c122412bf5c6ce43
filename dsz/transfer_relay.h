// The relay's filter for one transfer, whatever the caller's line is: Telnet undone on what
// the caller sends and applied to what sz/rz send on a telnet: port (in the state the door
// left the connection in, so that every byte value passes both ways: lrzsz escapes no FFh and
// knows no Telnet); the ZModem session followed (zmodem_follower.h), which gives rz the
// sender's lost "OO"; and what the program has sent toward the caller counted.
//
// In an upload, the caller's file data streamed in subpackets that ask for no answer (ZCRCG)
// is held back from rz until kHeldPiece bytes wait for it, or for at most kMostHeldMs: rz,
// which sleeps whenever its input is empty, then wakes once for each large piece, not for
// each of the few KiB a pseudo-terminal gives a read. Anything else the caller sends (a
// header, a subpacket that asks for an answer or ends the frame, a cancel) goes to rz at once,
// with everything held before it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "dsz/dsz_command.h"
#include "dsz/zmodem_follower.h"
#include "platform/clock.h"
#include "platform/codecs/telnet.h"
#include "platform/environment.h"
#include "platform/relay.h"
#include "platform/this_process.h"

namespace tarvolin {

class TransferRelay : public RelayFilter {
 public:
  // The most the program's bytes are held for, and how many of them end the holding at once.
  static constexpr int64_t kMostHeldMs = 5;
  static constexpr size_t kHeldPiece = 32 * 1024;

  // `telnet`: the connection's Telnet layer on a telnet: port, nullopt on any other line.
  // `clock`: the clock of the process's waits, which tells when rz's ZFIN came.
  TransferRelay(TransferDirection direction, std::optional<TelnetLayer> telnet, Clock& clock)
      : telnet_(std::move(telnet)), follower_(direction == TransferDirection::kReceive),
        clock_(clock),
        passesProgramBytes_(!telnet_ && direction != TransferDirection::kReceive) {}

  void FromCaller(std::string_view wire, std::string* toProgram, std::string* toCaller) override;
  void FromProgram(std::string_view bytes, std::string* toCaller) override;
  int64_t WakeAtMs() const override;
  void AtTime(int64_t nowMs, std::string* toProgram) override;
  // In a download on a line without Telnet, sz's bytes are only counted.
  bool PassesProgramBytes() const override { return passesProgramBytes_; }
  bool HoldsCallerBytes() const override { return holding_; }
  void ProgramBytesPassed(uint64_t count) override;

  // All the bytes the program has sent toward the caller so far (before Telnet is applied).
  uint64_t BytesFromProgram() const { return bytesFromProgram_; }
  // When the last of them came (on the clock), -1 before the first.
  int64_t LastBytesFromProgramMs() const { return lastBytesFromProgramMs_; }
  // The caller sent the ZModem abort: the wait for the program returns at once.
  bool CallerAborted() const { return follower_.CallerAborted(); }
  bool EndsWait() const override { return follower_.CallerAborted(); }
  // The caller's program skipped the file sz offered.
  bool CallerSkipped() const { return follower_.CallerSkipped(); }
  // The files the caller's program announced in an upload.
  const std::vector<AnnouncedFile>& CallersFiles() const { return follower_.CallersFiles(); }

 private:
  std::optional<TelnetLayer> telnet_;
  ZmodemFollower follower_;
  Clock& clock_;
  bool passesProgramBytes_;
  bool holding_ = false;
  int64_t heldSinceMs_ = 0;  // when the bytes held now began to be held
  uint64_t bytesFromProgram_ = 0;
  int64_t lastBytesFromProgramMs_ = -1;
};

// The connection's state as the door handed it over in TARVOLIN_TELNET_STATE. When that is
// unset, or not such a state (told on the standard error of `process`), a layer that has
// negotiated nothing: nothing is negotiated here, as the door has done that once for the
// connection.
TelnetLayer HandedOverTelnet(Environment& environment, ThisProcess& process);

}  // namespace tarvolin

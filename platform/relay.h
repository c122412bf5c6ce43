// The portable half of the relay between the caller's line and a transfer program that runs on
// a socket pair of the adapter's own (ChildPrograms::StartOnDevice). The platform moves the bytes;
// the filter decides what passes each way and when something is to be done without a byte
// having come, so that everything done to the bytes (Telnet undone and applied, the ZModem
// session followed, what is counted as moved) is portable and lives with the transfer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvolin {

class RelayFilter {
 public:
  // WakeAtMs's answer when nothing is to be done at a time of its own.
  static constexpr int64_t kNoWake = -1;

  virtual ~RelayFilter() = default;
  // `wire` has come from the caller's line (split anywhere). Appends to *toProgram what the
  // program is to read, and to *toCaller what goes back on the line (such as the answers to
  // Telnet requests), both in order after what is already there.
  virtual void FromCaller(std::string_view wire, std::string* toProgram,
                          std::string* toCaller) = 0;
  // `bytes` have come from the program (split anywhere). Appends to *toCaller what goes out on
  // the line for them.
  virtual void FromProgram(std::string_view bytes, std::string* toCaller) = 0;
  // The time, on the clock of the process's waits (Clock::NowMs), at which AtTime is to be
  // called while the program runs; kNoWake for none. Asked again after every call above.
  virtual int64_t WakeAtMs() const = 0;
  // That time has come (`nowMs` is at or after it): appends to *toProgram what the program is
  // to read now.
  virtual void AtTime(int64_t nowMs, std::string* toProgram) = 0;
  // True when FromProgram would only count the program's bytes and pass them on to the line
  // unchanged. The platform may then move them to the line without copying them through this
  // process, and tells only how many have gone (ProgramBytesPassed) instead of calling
  // FromProgram. Asked once, when the relay opens.
  virtual bool PassesProgramBytes() const { return false; }
  // `count` more of the program's bytes have been passed on to the line unchanged.
  virtual void ProgramBytesPassed(uint64_t count) { (void)count; }
  // True while what FromCaller has given the program may wait before it is written, so that
  // the program gets it together with what follows in fewer, larger writes. Asked after every
  // call above; the filter says false again at the latest at its WakeAtMs. Once the line has
  // closed, what the program is to read is written whatever this says.
  virtual bool HoldsCallerBytes() const { return false; }
  // True once what has passed calls for the waiting program to look at once (such as the
  // caller cancelling the transfer): the wait then returns as if its time-out had come.
  virtual bool EndsWait() const { return false; }
};

}  // namespace tarvolin

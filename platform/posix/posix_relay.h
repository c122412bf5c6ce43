// The relay of a transfer program that runs on a socket pair of this process's own: the bytes
// between the caller's connection and our end of the pair, through a RelayFilter
// (platform/relay.h). Used by the process's waits (posix_process.cc).
#pragma once

#include <poll.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/error_number.h"
#include "platform/relay.h"

namespace tarvolin {

class ProgramRelay {
 public:
  ProgramRelay() = default;
  ProgramRelay(const ProgramRelay&) = delete;
  ProgramRelay& operator=(const ProgramRelay&) = delete;
  ~ProgramRelay() { Close(); }

  // Makes the program's socket pair and begins relaying between it and the connection
  // (`connectionIn` read, `connectionOut` written; inherited descriptors, used as they are:
  // never made non-blocking, closed or changed). kNoError with *programLine, the program's
  // end (close-on-exec), for its standard input and output: the caller closes it once the
  // program has it. 68 "Device unavailable" when no socket pair can be made.
  ErrorNumber Open(int connectionIn, int connectionOut, RelayFilter* filter, int* programLine);
  bool Active() const { return programSide_ >= 0; }

  // Appends to *fds what the next poll is to watch for the relay.
  void Watch(std::vector<struct pollfd>* fds) const;
  // Moves what can be moved without blocking, each way: with `polled` (what Watch asked for,
  // after a poll) only where poll found the descriptor ready, else wherever it may. True the
  // one time it finds the connection closed (end of file, a reset, an error); from then on
  // nothing is read from or written to it.
  bool Move(const std::vector<struct pollfd>* polled = nullptr);
  // For a program that has ended: relays what it wrote last, giving the connection up to
  // `timeoutMs` to take it, then closes our end of the pair.
  void Finish(Clock& clock, int timeoutMs);
  // Closes our end of the pair; whatever has not been relayed is dropped.
  void Close();

 private:
  // Each reads once, or writes what it can; the first two give false when the connection
  // has closed.
  bool ReadConnection();
  bool WriteConnection();
  void ReadProgram();
  void WriteProgram();

  RelayFilter* filter_ = nullptr;
  int connectionIn_ = -1;
  int connectionOut_ = -1;
  bool socket_ = false;  // the connection is a socket: each call is made non-blocking alone
  bool connectionClosed_ = false;
  int programSide_ = -1;  // our end of the program's socket pair, non-blocking
  bool programClosed_ = false;  // the program's end has been closed by all who held it
  std::string toProgram_;
  std::string toCaller_;
};

}  // namespace tarvolin

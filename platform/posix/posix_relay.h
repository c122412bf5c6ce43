// The relay of a transfer program that runs on a pseudo-terminal of this process's own: the
// bytes between the caller's connection and the pseudo-terminal's master side, through a
// RelayFilter (platform/relay.h). Used by the process's waits (posix_process.cc).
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

  // Makes the program's pseudo-terminal, raw, and begins relaying between it and the
  // connection (`connectionIn` read, `connectionOut` written; inherited descriptors, used as
  // they are: never made non-blocking, closed or changed). kNoError with *programLine, the
  // slave side (close-on-exec), for the program's standard input and output: the caller
  // closes it once the program has it. 68 "Device unavailable" when no pseudo-terminal can be
  // made.
  ErrorNumber Open(int connectionIn, int connectionOut, RelayFilter* filter, int* programLine);
  bool Active() const { return master_ >= 0; }

  // Appends to *fds what the next poll is to watch for the relay.
  void Watch(std::vector<struct pollfd>* fds) const;
  // Moves what can be moved without blocking, each way. True the one time it finds the
  // connection closed (end of file, a reset, an error); from then on nothing is read from or
  // written to it.
  bool Move();
  // For a program that has ended: relays what it wrote last, giving the connection up to
  // `timeoutMs` to take it, then closes the pseudo-terminal.
  void Finish(Clock& clock, int timeoutMs);
  // Closes the pseudo-terminal; whatever has not been relayed is dropped.
  void Close();

 private:
  bool ReadConnection();   // false when the connection has closed
  bool WriteConnection();  // false when the connection has closed
  void ReadProgram();
  void WriteProgram();

  RelayFilter* filter_ = nullptr;
  int connectionIn_ = -1;
  int connectionOut_ = -1;
  bool socket_ = false;  // the connection is a socket: each call is made non-blocking alone
  bool connectionClosed_ = false;
  int master_ = -1;  // non-blocking
  bool programClosed_ = false;  // every holder of the slave side has closed it
  std::string toProgram_;
  std::string toCaller_;
};

}  // namespace tarvolin

// Test helper: a caller on the real Telnet client program (inetutils `telnet`), reached over
// TCP on 127.0.0.1 by a stand-in BBS that negotiates ECHO, SGA and BINARY with it before the
// door starts, as BBS packages do. The client runs on a pseudo-terminal (socat's), whose other
// side is the test's: there the caller sees the door's data and types, and there the caller's
// lrzsz runs for a transfer, as a caller's terminal program runs it.
#pragma once

#include <memory>
#include <string>

#include "tests/child_process.h"

namespace tarvolin::testing {

class TelnetProgramCaller {
 public:
  // Starts the client, accepts its connection and negotiates. Throws when the client is not
  // installed, or does not agree ECHO, SGA and BINARY (both ways) within a deadline.
  TelnetProgramCaller();
  ~TelnetProgramCaller();
  TelnetProgramCaller(const TelnetProgramCaller&) = delete;
  TelnetProgramCaller& operator=(const TelnetProgramCaller&) = delete;
  // True when `telnet` and `socat` are installed.
  static bool Available();
  // The BBS's end of the connection, to hand to the door (close-on-exec).
  int ServerFd() const { return server_; }
  // The caller's terminal side (close-on-exec): what the client shows, where keys go.
  int TerminalFd() const { return terminal_; }

 private:
  int server_ = -1;
  int terminal_ = -1;
  int programSide_ = -1;
  std::unique_ptr<ChildProcess> client_;
};

}  // namespace tarvolin::testing

// Test helper: the caller's side of a Telnet connection with lrzsz behind it, as a Telnet
// program that runs sz or rz on a pipe of its own. A thread relays between the client's end
// of a TCP connection on 127.0.0.1 and a socket pair whose other end is lrzsz's standard
// input and output, doing the client's part of Telnet: IAC doubled and undone,
// commands and subnegotiations consumed, the server's requests answered by the RFC's rules,
// and, while BINARY is not agreed, a CR sent as CR NUL unless an LF follows it (CR LF goes as
// it is) and CR NUL received as CR. It adds no
// byte of its own to what lrzsz sends. Written apart from the product's Telnet layer, so that
// a fault there is not mirrored here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "tests/loopback_connection.h"

namespace tarvolin::testing {

class TelnetClientRelay {
 public:
  // Relays between `client` (the caller's socket, not taken over) and a new socket pair. A
  // client that does not `acceptBinary` refuses BINARY both ways (WONT / DONT). It reads at
  // most `mostEachWay` bytes from each side (the connection, lrzsz) and then reads that side no
  // more, as a network that has stalled: a transfer larger than that cannot end before the
  // test closes the connection.
  TelnetClientRelay(int client, bool acceptBinary, size_t mostEachWay = SIZE_MAX);
  ~TelnetClientRelay();  // stops the thread, closes the pair
  // The end of the pair for the caller's lrzsz (ChildOptions::lineFd), close-on-exec.
  int ProgramFd() const { return programFd_; }
  TelnetClientRelay(const TelnetClientRelay&) = delete;
  TelnetClientRelay& operator=(const TelnetClientRelay&) = delete;

 private:
  void Run();
  // The client's Telnet: undoes `wire` into *data, with answers in *reply.
  void Receive(const std::string& wire, std::string* data, std::string* reply);
  std::string Send(const std::string& data) const;

  int client_;
  int line_ = -1;        // our end of the pair
  int programFd_ = -1;
  bool acceptBinary_;
  size_t mostEachWay_;
  bool theyWill_[256] = {};  // per option, in force from the server
  bool weWill_[256] = {};    // per option, in force from us
  int state_ = 0;            // where the reader stands (telnet_client_relay.cc)
  unsigned char verb_ = 0;   // the WILL, WONT, DO or DONT whose option comes next
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace tarvolin::testing

// Test helper: the caller's end of a Telnet connection over TCP on 127.0.0.1, as a caller's
// Telnet client program behaves on it. Written apart from the program's own Telnet code on
// purpose: a peer that shared it would agree with its mistakes.
#pragma once

#include <string>
#include <vector>

#include "tests/loopback_connection.h"

namespace tarvolin::testing {

class TelnetPeer {
 public:
  struct Habits {
    // Agrees to BINARY both ways when the server asks for it; else refuses it (WONT, DONT).
    bool agreesToBinary = true;
    // Opens the connection with requests of its own, as many clients do: it offers TTYPE and
    // NAWS and asks the server to suppress go-ahead.
    bool opensWithRequests = false;
  };

  // Takes over `fd`, the caller's end of the connection.
  TelnetPeer(int fd, Habits habits);
  ~TelnetPeer();
  TelnetPeer(const TelnetPeer&) = delete;
  TelnetPeer& operator=(const TelnetPeer&) = delete;

  // Reads from the connection, answering the server's requests, until `wanted` is in the
  // data received (`wanted` empty: for the whole time), or `timeoutMs` has passed.
  bool WaitFor(const std::string& wanted, int timeoutMs);
  // Reads until nothing arrives for `quietMs`, or `timeoutMs` has passed.
  void ReadQuiet(int quietMs, int timeoutMs);
  // The server's data with Telnet undone.
  const std::string& Data() const { return data_; }
  // The server's commands in the order they came: "WILL 1", "DONT 24", "SB 31", "NOP"...
  const std::vector<std::string>& Commands() const { return commands_; }
  // Sends keys as the client program does: FFh doubled, and, while the client is not in
  // BINARY toward the server, a CR as CR NUL.
  void Type(const std::string& keys);
  // Sends bytes on the wire as they are, in one write.
  void SendRaw(const std::string& wire);
  // Closes the connection.
  void HangUp();
  // Whether BINARY is in force from the server / toward the server.
  bool ServerBinary() const { return serverBinary_; }
  bool ClientBinary() const { return clientBinary_; }
  // True once the server has closed its end.
  bool Closed() const { return closed_; }

 private:
  bool ReadSome(int timeoutMs);
  void Take(unsigned char byte);
  void Answer(unsigned char verb, unsigned char option);

  int fd_ = -1;
  Habits habits_;
  std::string data_;
  std::vector<std::string> commands_;
  // The client's own requests still waiting for an answer, as "verb option" pairs.
  std::vector<std::pair<unsigned char, unsigned char>> asked_;
  // The options in force: the server's (it WILL) and the client's (it WILL).
  bool serverOn_[256] = {};
  bool clientOn_[256] = {};
  bool serverBinary_ = false, clientBinary_ = false;
  int state_ = 0;  // 0 data, 1 after IAC, 2 after a verb, 3 in SB, 4 IAC in SB
  unsigned char verb_ = 0;
  bool afterCr_ = false;
  bool closed_ = false;
};

}  // namespace tarvolin::testing

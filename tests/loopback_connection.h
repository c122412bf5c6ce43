// Test helper: a TCP connection on 127.0.0.1 made for the test, as a BBS accepts a caller's.
#pragma once

#include <netinet/in.h>

namespace tarvolin::testing {

// A TCP socket listening on 127.0.0.1 at a port the system chose, close-on-exec, for one
// connection; *address is where to connect to it. Throws std::runtime_error when there is none.
int ListenOnLoopback(sockaddr_in* address);

// `server` is the end a BBS would hand the door or the adapter, `client` the caller's; both
// close-on-exec. The client's end sends each small write at once (TCP_NODELAY), as Telnet
// programs do. Both close with the object unless taken or closed before.
class LoopbackConnection {
 public:
  LoopbackConnection();
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;
  int ServerFd() const { return server_; }
  int ClientFd() const { return client_; }
  // The caller's end, for a peer to own from now on.
  int TakeClientFd();
  // Close one end in the test (a program started on it keeps its own copy).
  void CloseServerFd();
  void CloseClientFd();

 private:
  int server_ = -1;
  int client_ = -1;
};

}  // namespace tarvolin::testing

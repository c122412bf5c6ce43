/*
 * Builds both ends of a TCP connection in a single thread: the constructor listens, connects and
 * then accepts, which does not block for good because the kernel completes the connection in the
 * listener's queue before accept4 takes it. The listener is closed once that is done. A descriptor
 * field set to -1 marks an end that was taken or closed, so the destructor passes it over.
 */
#include "tests/loopback_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tarvolin::testing {

int ListenOnLoopback(sockaddr_in* address) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  *address = {};
  // The port stays 0 from the clearing above, which makes bind choose a free one; getsockname
  // below writes the chosen port back into *address.
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof *address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(address), length) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(address), &length) != 0) {
    if (listener >= 0) close(listener);
    throw std::runtime_error("no listener on 127.0.0.1");
  }
  return listener;
}

LoopbackConnection::LoopbackConnection() {
  struct sockaddr_in address;
  int listener = ListenOnLoopback(&address);
  socklen_t length = sizeof address;
  client_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int noDelay = 1;
  if (client_ < 0 ||
      setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0 ||
      connect(client_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    throw std::runtime_error("no connection on 127.0.0.1");
  }
  server_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (server_ < 0) throw std::runtime_error("no accepted connection");
}

LoopbackConnection::~LoopbackConnection() {
  CloseServerFd();
  CloseClientFd();
}

int LoopbackConnection::TakeClientFd() {
  int fd = client_;
  client_ = -1;
  return fd;
}

void LoopbackConnection::CloseServerFd() {
  if (server_ >= 0) close(server_);
  server_ = -1;
}

void LoopbackConnection::CloseClientFd() {
  if (client_ >= 0) close(client_);
  client_ = -1;
}

}  // namespace tarvolin::testing

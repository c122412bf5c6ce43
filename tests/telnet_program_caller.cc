#include "tests/telnet_program_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "tests/loopback_connection.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 10000;
constexpr unsigned char kIac = 255, kDo = 253, kWill = 251;
constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;

// What the BBS asks of the client (WILL ECHO, WILL SGA, DO SGA, WILL BINARY, DO BINARY) and
// the agreement to each.
const std::string kBbsRequests("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00", 15);
const std::set<std::pair<unsigned char, unsigned char>> kAgreements = {
    {kDo, kEcho}, {kDo, kSuppressGoAhead}, {kWill, kSuppressGoAhead}, {kDo, kBinary},
    {kWill, kBinary}};

// Reads from `fd` until every one of kAgreements has come as IAC verb option (among what else
// the client asks for).
bool AgreementsCame(int fd) {
  std::string wire;
  std::set<std::pair<unsigned char, unsigned char>> seen;
  for (long long deadline = NowMs() + kDeadlineMs;
       !std::includes(seen.begin(), seen.end(), kAgreements.begin(), kAgreements.end());) {
    long long left = deadline - NowMs();
    struct pollfd poller = {fd, POLLIN, 0};
    if (left <= 0 || poll(&poller, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    wire.append(buffer, static_cast<size_t>(n));
    for (size_t i = 0; i + 2 < wire.size(); ++i) {
      if (static_cast<unsigned char>(wire[i]) == kIac) {
        seen.insert({static_cast<unsigned char>(wire[i + 1]),
                     static_cast<unsigned char>(wire[i + 2])});
      }
    }
  }
  return true;
}

}  // namespace

bool TelnetProgramCaller::Available() {
  return !ProgramOnPath("telnet").empty() && !ProgramOnPath("socat").empty();
}

TelnetProgramCaller::TelnetProgramCaller() {
  struct sockaddr_in address;
  int listener = ListenOnLoopback(&address);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    close(listener);
    throw std::runtime_error("no socket pair for the Telnet client's terminal");
  }
  terminal_ = pair[0];
  programSide_ = pair[1];
  // -E: no escape character, so that every byte typed reaches the connection, as a caller
  // sets the client for a transfer.
  std::string port = std::to_string(ntohs(address.sin_port));
  ChildOptions options;
  options.lineFd = programSide_;
  options.errorFile = "/dev/null";
  client_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{ProgramOnPath("socat"),
                               "EXEC:telnet -8 -E 127.0.0.1 " + port + ",pty,raw,echo=0", "STDIO"},
      options);
  struct pollfd poller = {listener, POLLIN, 0};
  if (poll(&poller, 1, kDeadlineMs) > 0) {
    server_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  close(listener);
  if (server_ < 0) throw std::runtime_error("the Telnet client did not connect");
  if (write(server_, kBbsRequests.data(), kBbsRequests.size()) !=
          static_cast<ssize_t>(kBbsRequests.size()) ||
      !AgreementsCame(server_)) {
    throw std::runtime_error("the Telnet client did not agree ECHO, SGA and BINARY");
  }
}

TelnetProgramCaller::~TelnetProgramCaller() {
  if (server_ >= 0) close(server_);
  client_.reset();
  close(terminal_);
  close(programSide_);
}

}  // namespace tarvolin::testing

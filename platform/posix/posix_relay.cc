// The relay between the caller's connection and a transfer program's socket pair.
//
// The program gets one end of a socket pair of ours, not a pseudo-terminal: lrzsz flushes its
// terminal (TCIOFLUSH) as it exits, and on a pseudo-terminal that drops the bytes it wrote
// last and this side has not read yet, such as sz's closing "OO", so the caller's rz would
// wait 30 s for them. A socket has nothing to flush; lrzsz's terminal settings simply fail on
// it and it moves the bytes unchanged.
//
// The connection is the BBS's (an inherited socket, terminal or pipe pair), shared with it,
// so its file flags are never touched: a socket is read and written with MSG_DONTWAIT on each
// call; anything else is read only after a poll says it has bytes (a read then takes what is
// there) and written in pieces small enough to be taken at once after a poll says it may be
// written. The program's socket pair is ours; our end is non-blocking.
//
// Each way holds at most kMostPending bytes not yet written: while the connection does not
// take what the program sends, the program's side is not read, and the other way round, so a
// slow caller slows the program down instead of filling memory.
#include "platform/posix/posix_relay.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tarvolin {
namespace {

constexpr size_t kMostPending = 64 * 1024;
constexpr size_t kReadSize = 16 * 1024;
// A write this small to a terminal or pipe never blocks once poll has said it may write.
constexpr size_t kPiece = 256;

bool IsSocket(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0;
}

bool PollsReady(int fd, short events) {
  struct pollfd poller = {fd, events, 0};
  return poll(&poller, 1, 0) > 0 && (poller.revents & (events | POLLHUP | POLLERR));
}

// Whether `polled` (null: not polled) lets `fd` be read or written as `events` says.
bool Ready(const std::vector<struct pollfd>* polled, int fd, short events) {
  if (polled == nullptr) return true;
  for (const struct pollfd& entry : *polled) {
    if (entry.fd == fd) return entry.revents & (events | POLLHUP | POLLERR);
  }
  return false;
}

}  // namespace

ErrorNumber ProgramRelay::Open(int connectionIn, int connectionOut, RelayFilter* filter,
                               int* programLine) {
  Close();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return kDeviceUnavailable;
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  filter_ = filter;
  connectionIn_ = connectionIn;
  connectionOut_ = connectionOut;
  socket_ = IsSocket(connectionIn) && IsSocket(connectionOut);
  connectionClosed_ = false;
  programSide_ = pair[0];
  programClosed_ = false;
  toProgram_.clear();
  toCaller_.clear();
  *programLine = pair[1];
  return kNoError;
}

void ProgramRelay::Watch(std::vector<struct pollfd>* fds) const {
  if (programSide_ < 0) return;
  if (!connectionClosed_) {
    short in = toProgram_.size() < kMostPending ? POLLIN : 0;
    short out = toCaller_.empty() ? 0 : POLLOUT;
    if (connectionIn_ == connectionOut_) {
      if (in | out) fds->push_back({connectionIn_, static_cast<short>(in | out), 0});
    } else {
      if (in) fds->push_back({connectionIn_, in, 0});
      if (out) fds->push_back({connectionOut_, out, 0});
    }
  }
  if (!programClosed_) {
    short in = toCaller_.size() < kMostPending ? POLLIN : 0;
    short out = toProgram_.empty() ? 0 : POLLOUT;
    if (in | out) fds->push_back({programSide_, static_cast<short>(in | out), 0});
  }
}

bool ProgramRelay::Move(const std::vector<struct pollfd>* polled) {
  if (programSide_ < 0 || connectionClosed_) return false;
  // What was just read is written at once: mostly the other side can take it.
  if (Ready(polled, programSide_, POLLIN)) ReadProgram();
  bool open = !Ready(polled, connectionIn_, POLLIN) || ReadConnection();
  WriteProgram();
  open = open && WriteConnection();
  if (!open) {
    connectionClosed_ = true;
    toCaller_.clear();
    return true;
  }
  return false;
}

bool ProgramRelay::ReadConnection() {
  for (;;) {
    char buffer[kReadSize];
    ssize_t n;
    if (socket_) {
      n = recv(connectionIn_, buffer, sizeof buffer, MSG_DONTWAIT);
    } else {
      if (!PollsReady(connectionIn_, POLLIN)) return true;
      n = read(connectionIn_, buffer, sizeof buffer);
    }
    if (n > 0) {
      filter_->FromCaller(std::string_view(buffer, static_cast<size_t>(n)), &toProgram_,
                          &toCaller_);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // end of file, reset, or another error: the connection is gone
  }
}

bool ProgramRelay::WriteConnection() {
  while (!toCaller_.empty()) {
    ssize_t n;
    if (socket_) {
      n = send(connectionOut_, toCaller_.data(), toCaller_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
      if (!PollsReady(connectionOut_, POLLOUT)) return true;
      n = write(connectionOut_, toCaller_.data(), std::min(toCaller_.size(), kPiece));
    }
    if (n >= 0) {
      toCaller_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return false;
  }
  return true;
}

void ProgramRelay::ReadProgram() {
  while (!programClosed_ && toCaller_.size() < kMostPending) {
    char buffer[kReadSize];
    ssize_t n = read(programSide_, buffer, sizeof buffer);
    if (n > 0) {
      filter_->FromProgram(std::string_view(buffer, static_cast<size_t>(n)), &toCaller_);
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    programClosed_ = true;  // end of file: the program and everything it started have gone
  }
}

void ProgramRelay::WriteProgram() {
  while (!programClosed_ && !toProgram_.empty()) {
    ssize_t n = send(programSide_, toProgram_.data(), toProgram_.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      toProgram_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) toProgram_.clear();  // the program's side is gone
    return;
  }
}

void ProgramRelay::Finish(Clock& clock, int timeoutMs) {
  int64_t deadline = clock.NowMs() + timeoutMs;
  toProgram_.clear();  // the program reads no more
  while (programSide_ >= 0 && !connectionClosed_) {
    Move();
    if (programClosed_ && toCaller_.empty()) break;
    int64_t left = deadline - clock.NowMs();
    if (left <= 0) break;
    std::vector<struct pollfd> fds;
    Watch(&fds);
    poll(fds.data(), fds.size(), static_cast<int>(left));
  }
  Close();
}

void ProgramRelay::Close() {
  if (programSide_ >= 0) close(programSide_);
  programSide_ = -1;
  filter_ = nullptr;
}

}  // namespace tarvolin

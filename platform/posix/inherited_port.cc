// A connection inherited from the BBS is shared with the BBS and with the transfer program,
// so it is never opened, closed, locked or made non-blocking here, and no file status flag of
// it changes: a socket is read and written with MSG_DONTWAIT, anything else only after a poll
// that says the call will not block, in pieces small enough for any of them to take at once.
// A terminal there is set raw; nothing else about it changes. Its end of input, EIO,
// ECONNRESET, EPIPE or a hang-up is a hang-up.
#include "platform/posix/inherited_port.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/codecs/port_table.h"
#include "platform/posix/port_steps.h"

namespace tarvolin {
namespace {

// A write to a pipe or terminal this small never blocks once poll has said it may write.
constexpr size_t kInheritedPiece = 256;

bool Readable(int fd) {
  struct pollfd poller = {fd, POLLIN, 0};
  return poll(&poller, 1, 0) > 0;
}

bool Writable(int fd) {
  struct pollfd poller = {fd, POLLOUT, 0};
  return poll(&poller, 1, 0) > 0 && !(poller.revents & (POLLERR | POLLHUP | POLLNVAL));
}

bool IsSocket(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// A socket of one connection's byte stream: neither a listening socket (which only accepts)
// nor one of datagrams.
bool StreamConnection(int fd) {
  int type = 0, listening = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) {
    return false;
  }
  size = sizeof listening;
  return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening == 0;
}

// An open descriptor that can carry a caller: a connected stream socket or a terminal.
bool SocketOrTerminal(int fd) {
  if (fcntl(fd, F_GETFD) == -1) return false;
  return IsSocket(fd) ? StreamConnection(fd) : isatty(fd) == 1;
}

}  // namespace

InheritedPort::~InheritedPort() {
  if (foundModeFd_ >= 0) tcsetattr(foundModeFd_, TCSANOW, &foundMode_);
}

ErrorNumber InheritedPort::Claim(const std::string& device) {
  Release();
  hungUp_ = false;
  bool malformed = false;
  std::optional<InheritedConnection> connection = ReadInheritedConnection(device, &malformed);
  if (malformed || !connection) return kDeviceUnavailable;
  // Standard input and output are taken as they are (a pipe pair too); a descriptor named by
  // its number must be one that can carry a caller.
  if (!connection->standardIo && !SocketOrTerminal(connection->input)) {
    return kDeviceUnavailable;
  }
  input_ = connection->input;
  output_ = connection->output;
  inputSocket_ = IsSocket(input_);
  outputSocket_ = IsSocket(output_);
  return kNoError;
}

ErrorNumber InheritedPort::Configure(int) {
  struct termios mode;
  if (input_ < 0) return kDeviceUnavailable;
  if (tcgetattr(input_, &mode) != 0) return kNoError;
  if (foundModeFd_ < 0) {
    foundModeFd_ = input_;
    foundMode_ = mode;
  }
  cfmakeraw(&mode);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(input_, TCSANOW, &mode);
  return kNoError;
}

// Drops what has arrived, as a receiver's flush does.
void InheritedPort::DropInput() {
  if (input_ < 0) return;
  if (isatty(input_) == 1) {
    tcflush(input_, TCIFLUSH);
    return;
  }
  DropByReceiving(*this);
}

void InheritedPort::Receive(size_t most, std::vector<ReceivedByte>* bytes, bool*, bool*) {
  unsigned char buffer[4096];
  for (size_t taken = 0; input_ >= 0 && !hungUp_ && taken < most;) {
    ssize_t n = ReadNow(buffer, std::min(sizeof buffer, most - taken));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      hungUp_ = true;
      break;
    }
    for (ssize_t i = 0; i < n; ++i) bytes->push_back(ReceivedByte{buffer[i], false});
    taken += static_cast<size_t>(n);
  }
}

size_t InheritedPort::Send(std::string_view bytes) {
  if (input_ < 0 || bytes.empty() || hungUp_) return 0;
  ssize_t n = WriteNow(bytes);
  if (n >= 0) return static_cast<size_t>(n);
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) hungUp_ = true;
  return 0;
}

size_t InheritedPort::OutputPending() {
  if (input_ < 0) return 0;
  // A TCP socket's output queue holds what has been sent until the other end acknowledges
  // it, which may come tens of milliseconds after the bytes arrived: only what is not yet
  // sent counts. A socket that cannot tell (a local one, whose bytes are with its reader)
  // has none.
  int queued = 0;
  if (ioctl(output_, outputSocket_ ? SIOCOUTQNSD : TIOCOUTQ, &queued) != 0 || queued < 0) {
    queued = 0;
  }
  return static_cast<size_t>(queued);
}

PortWake InheritedPort::Wait(const PortWait& what) {
  LineDescriptors line;
  if (input_ >= 0) {
    bool apart = output_ != input_;  // standard input and output: two descriptors to watch
    line.Add(input_, static_cast<short>((what.input ? POLLIN : 0) |
                                        (what.output && !apart ? POLLOUT : 0)));
    if (apart) line.Add(output_, static_cast<short>(what.output ? POLLOUT : 0));
  }
  return WaitForLine(clock_, line, what.endingSignal, what.timeoutMs, &hungUp_);
}

// One read that never blocks and changes none of the descriptor's flags: as read(2), with -1
// and EAGAIN when nothing is there.
ssize_t InheritedPort::ReadNow(unsigned char* buffer, size_t size) {
  if (inputSocket_) return recv(input_, buffer, size, MSG_DONTWAIT);
  if (!Readable(input_)) {
    errno = EAGAIN;
    return -1;
  }
  return read(input_, buffer, size);
}

// One write that never blocks and changes none of the descriptor's flags: as write(2), with
// -1 and EAGAIN when it takes nothing now.
ssize_t InheritedPort::WriteNow(std::string_view bytes) {
  if (outputSocket_) return send(output_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (!Writable(output_)) {
    errno = EAGAIN;
    return -1;
  }
  return write(output_, bytes.data(), std::min(bytes.size(), kInheritedPiece));
}

}  // namespace tarvolin

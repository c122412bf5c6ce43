// The relay between the caller's line and a transfer program's socket pair.
//
// The program gets one end of a socket pair of ours, not a pseudo-terminal: lrzsz flushes its
// terminal (TCIOFLUSH) as it exits, and on a pseudo-terminal that drops the bytes it wrote
// last and this side has not read yet, such as sz's closing "OO", so the caller's rz would
// wait 30 s for them. A socket has nothing to flush; lrzsz's terminal settings simply fail on
// it and it moves the bytes unchanged. Where the program's output comes on the socket (and
// this process ignores SIGPIPE, as the programs do), its standard input is a pipe whose write
// end is ours (non-blocking): it has nothing to flush either, and a write to it costs less
// than a send on the socket, which an upload makes for every piece of the caller's file.
//
// The line is a device this process opened (its own descriptor, non-blocking: read and written
// in large pieces until the kernel says it would block), or descriptors shared with the BBS
// (standard input and output, an inherited connection), whose file flags are never touched: a
// socket is read and written with MSG_DONTWAIT on each call; anything else is read only after
// a poll says it has bytes (a read then takes what is there) and written in pieces small
// enough to be taken at once after a poll says it may be written. The program's socket pair
// is ours; our end is non-blocking.
//
// In a download on a line of our own that needs no byte of the program's changed, the
// program's standard output is a pipe instead (a pipe has nothing to flush either; its
// standard input stays the socket). A pseudo-terminal holds little (about 13.5 KiB on Linux,
// 4 KiB of it in the reader's queue) and takes a few KiB per write, so the relay writes to it
// once each time its reader has made room. The relay takes the pipe's bytes out in large
// pieces (kOutputPiece), and reads the pipe again only once the line has taken all of the last
// piece: had it taken out only what the line took each time, the pipe would stay full and the
// program would wake to fill it at every write to the line, as often as the relay itself.
// A write the line cuts short means it has no room: the relay then sleeps in poll until the
// line says it may be written, and tries no write before.
//
// What the filter holds back from the program (RelayFilter::HoldsCallerBytes) is neither
// written nor waited for room for until the filter lets it go, at one of its reads of the
// line or at its time (AtTime); once the line has closed it is written at once.
//
// Each way holds at most about kMostPending bytes not yet written: while the line does not
// take what the program sends, the program's side is not read, and the other way round, so a
// slow caller slows the program down instead of filling memory. What the filter sends back to
// the caller for the caller's own bytes (Telnet's answers) counts toward the caller's way: while
// that is full the line is not read either, so a caller that sends requests and never reads
// the answers stalls its own transfer instead of filling memory.
//
// The line is closed for the relay once a read finds its end (0 bytes, EIO after a hang-up),
// or a read or write fails in another way than "would block" (a reset, a broken pipe). Poll's
// POLLHUP, POLLERR and POLLRDHUP make the relay read at once, even when it has no room for
// more, so that a hang-up is seen while the program is not reading.
#include "platform/posix/posix_relay.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

constexpr size_t kMostPending = 64 * 1024;
constexpr size_t kReadSize = 64 * 1024;
// A write this small to a terminal never blocks once poll has said it may write.
constexpr size_t kTerminalPiece = 256;
// How often Move goes round both ways before the wait looks at the program and the time again.
constexpr int kMostRounds = 8;
// What in a poll's answer means the descriptor has hung up or failed: a read tells which.
constexpr short kHangUp = POLLHUP | POLLERR | POLLRDHUP;
// The program's output pipe holds this much on a line without modem lines (a pseudo-terminal),
// so that the program seldom waits for the line; where the system allows less, the pipe keeps
// the size it has.
constexpr int kOutputPipeSize = 1024 * 1024;
// On a serial port it holds the least a pipe can, one page: what is under way reaches the
// caller before the resend the receiver asks for after a line error, and at 2,400 bit/s a
// mebibyte would take over an hour.
constexpr int kSerialOutputPipeSize = 4096;
// The most taken out of the pipe at once: on a pseudo-terminal a quarter of the pipe, so that
// the program wakes about four times per pipe-full; on a serial port little, so that little
// more than the pipe's page is under way.
constexpr size_t kOutputPiece = 256 * 1024;
constexpr size_t kSerialOutputPiece = 512;

bool IsSocket(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0;
}

bool IsPipe(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

bool PollsReady(int fd, short events) {
  struct pollfd poller = {fd, events, 0};
  return poll(&poller, 1, 0) > 0 && (poller.revents & (events | kHangUp));
}

// What poll found for `fd` in `polled`; 0 when it was not watched.
short Found(const std::vector<struct pollfd>& polled, int fd) {
  short found = 0;
  for (const struct pollfd& entry : polled) {
    if (entry.fd == fd) found = static_cast<short>(found | entry.revents);
  }
  return found;
}

// Whether SIGPIPE is ignored: a write to a pipe whose reader has gone then fails with EPIPE.
bool BrokenPipesIgnored() {
  struct sigaction action = {};
  return sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// Whether `fd` holds bytes not yet read.
bool HoldsBytes(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

// A pipe of `size` bytes (where the system allows less, the size it has): *readEnd
// non-blocking, both ends close-on-exec. False, with nothing left open, where there is none.
bool OpenOutputPipe(int size, int* readEnd, int* writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) & ~O_NONBLOCK);  // the program blocks as usual
  fcntl(ends[0], F_SETPIPE_SZ, size);
  *readEnd = ends[0];
  *writeEnd = ends[1];
  return true;
}

// Whether a side of the relay is to be read in Move's next round (`from`: what is known of it
// now), after this round `read` it or not, it `moved` bytes or not, and it had `room` or not.
short NextTry(bool read, bool moved, bool room, short from) {
  if (read) return moved ? POLLIN : 0;
  return room ? from : static_cast<short>(POLLIN);
}

}  // namespace

ErrorNumber ProgramRelay::Open(int lineIn, int lineOut, Line line, RelayFilter* filter,
                               int* programLine, int* programOutput) {
  Close();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return kDeviceUnavailable;
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  *programOutput = pair[1];
  programOutput_ = -1;
  if (line == Line::kOwn && filter->PassesProgramBytes()) {
    bool serial = HasModemLines(lineOut);
    if (OpenOutputPipe(serial ? kSerialOutputPipeSize : kOutputPipeSize, &programOutput_,
                       programOutput)) {
      output_.resize(serial ? kSerialOutputPiece : kOutputPiece);
    }
  }
  outputClosed_ = false;
  outputStart_ = 0;
  outputEnd_ = 0;
  lineFull_ = false;
  filter_ = filter;
  lineIn_ = lineIn;
  lineOut_ = lineOut;
  if (line == Line::kOwn) {
    access_ = Access::kDirect;
  } else if (IsSocket(lineIn) && IsSocket(lineOut)) {
    access_ = Access::kSocketCalls;
  } else {
    access_ = Access::kPolledFirst;
  }
  // A pipe with room takes PIPE_BUF bytes at once; a terminal may have room for few.
  piece_ = IsPipe(lineOut) ? PIPE_BUF : kTerminalPiece;
  lineClosed_ = false;
  finishing_ = false;
  programSide_ = pair[0];
  programClosed_ = false;
  toProgram_.clear();
  toCaller_.clear();
  buffer_.resize(kReadSize);
  *programLine = pair[1];
  // Where the program's output comes on the socket, its input goes through a pipe: a pipe's
  // write costs less than a socket's, and an upload writes the caller's whole file to the
  // program. Where no pipe can be had, or a write to a pipe the program has closed would end
  // this process (SIGPIPE not ignored, as the programs ignore it), the socket serves both ways.
  programInput_ = -1;
  int input[2];
  if (programOutput_ < 0 && BrokenPipesIgnored() && pipe2(input, O_CLOEXEC) == 0) {
    fcntl(input[1], F_SETFL, O_NONBLOCK);
    programInput_ = input[1];
    *programLine = input[0];
  }
  return kNoError;
}

void ProgramRelay::Watch(std::vector<struct pollfd>* fds) const {
  if (programSide_ < 0) return;
  if (!lineClosed_) {
    // While the program runs the input is always watched, so that a hang-up wakes the wait;
    // once it has ended, nothing more is read for it.
    short in = finishing_ ? 0 : static_cast<short>(POLLRDHUP | (LineRoom() ? POLLIN : 0));
    // Written next: the filter's bytes for the caller, or the piece of the program's output
    // taken out of its pipe.
    short out = toCaller_.empty() && outputStart_ == outputEnd_ ? 0 : POLLOUT;
    if (lineIn_ == lineOut_) {
      if (in | out) fds->push_back({lineIn_, static_cast<short>(in | out), 0});
    } else {
      if (in) fds->push_back({lineIn_, in, 0});
      if (out) fds->push_back({lineOut_, out, 0});
    }
  }
  if (!programClosed_) {
    short in = lineClosed_ || toCaller_.size() < kMostPending ? POLLIN : 0;
    short out = toProgram_.empty() || ProgramHeld() ? 0 : POLLOUT;
    if (programInput_ >= 0) {
      if (in) fds->push_back({programSide_, in, 0});
      if (out) fds->push_back({programInput_, out, 0});
    } else if (in | out) {
      fds->push_back({programSide_, static_cast<short>(in | out), 0});
    }
  }
  // The pipe is read again once the line has taken all of the piece taken out of it, and the
  // filter's bytes for the caller before it.
  if (programOutput_ >= 0 && !outputClosed_ && outputStart_ == outputEnd_ && toCaller_.empty()) {
    fds->push_back({programOutput_, POLLIN, 0});
  }
}

bool ProgramRelay::Move(const std::vector<struct pollfd>* polled) {
  if (programSide_ < 0) return false;
  bool wasClosed = lineClosed_;
  // After a poll, only what it found ready is tried first; then, as long as bytes move, each
  // way again: what was just read is mostly taken at once by the other side. A side is read
  // again when its last read brought bytes (more may have come), or when it was not read for
  // want of room (the poll was not asked about it); one whose read found nothing is left to the
  // next poll.
  short fromLine = polled ? Found(*polled, lineIn_) : static_cast<short>(POLLIN);
  short fromProgram = polled ? Found(*polled, programSide_) : static_cast<short>(POLLIN);
  if (!polled || (Found(*polled, lineOut_) & (POLLOUT | kHangUp))) lineFull_ = false;
  bool moved = true;
  for (int round = 0; moved && round < kMostRounds; ++round) {
    bool programRoom = lineClosed_ || toCaller_.size() < kMostPending;
    bool readProgram = fromProgram && !programClosed_ && programRoom;
    bool programMoved = readProgram && ReadProgram();
    moved = programMoved;
    if (programOutput_ >= 0) moved = MoveOutput() || moved;
    bool lineRoom = LineRoom();
    bool readLine = !lineClosed_ && !finishing_ &&
                    ((lineRoom && (fromLine & (POLLIN | kHangUp))) || (fromLine & kHangUp));
    bool lineMoved = readLine && ReadLine();
    moved = lineMoved || moved;
    moved = WriteProgram() || moved;
    if (!lineClosed_) moved = WriteLine() || moved;
    fromProgram = NextTry(readProgram, programMoved, programRoom, fromProgram);
    fromLine = NextTry(readLine, lineMoved, lineRoom, fromLine);
  }
  return lineClosed_ && !wasClosed;
}

bool ProgramRelay::LineRoom() const {
  return toProgram_.size() < kMostPending && toCaller_.size() < kMostPending;
}

void ProgramRelay::LineGone() {
  lineClosed_ = true;
  toCaller_.clear();
}

bool ProgramRelay::ReadLine() {
  // What the line holds now is read in one go, as far as there is room, and goes to the program
  // in one write: a terminal gives at most a few KiB a read, and every write wakes the program
  // when it waits. A read is tried again only while the line still holds bytes: a terminal's
  // read that finds none first waits for the bytes on their way into it.
  bool moved = false;
  do {
    ssize_t n;
    if (access_ == Access::kSocketCalls) {
      n = recv(lineIn_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    } else {
      if (access_ == Access::kPolledFirst && !PollsReady(lineIn_, POLLIN)) break;
      n = read(lineIn_, buffer_.data(), buffer_.size());
    }
    if (n > 0) {
      filter_->FromCaller(std::string_view(buffer_.data(), static_cast<size_t>(n)), &toProgram_,
                          &toCaller_);
      moved = true;
      if (!HoldsBytes(lineIn_)) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    LineGone();  // end of file, a hang-up, a reset, or another error: the line is gone
    break;
  } while (LineRoom());
  return moved;
}

bool ProgramRelay::WriteLine() {
  // What has been written is taken off the front once, at the end: a line that takes a few
  // KiB at a time would otherwise have the rest moved up after every write.
  size_t written = 0;
  bool gone = false;
  while (written < toCaller_.size()) {
    const char* next = toCaller_.data() + written;
    size_t left = toCaller_.size() - written;
    ssize_t n;
    if (access_ == Access::kSocketCalls) {
      n = send(lineOut_, next, left, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (access_ == Access::kDirect) {
      n = write(lineOut_, next, left);
    } else {
      if (!PollsReady(lineOut_, POLLOUT)) break;
      n = write(lineOut_, next, std::min(left, piece_));
    }
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    gone = true;
    break;
  }
  toCaller_.erase(0, written);
  if (gone) LineGone();
  return written > 0;
}

bool ProgramRelay::ReadProgram() {
  while (!programClosed_ && (lineClosed_ || toCaller_.size() < kMostPending)) {
    size_t room = lineClosed_ ? buffer_.size() : kMostPending - toCaller_.size();
    ssize_t n = read(programSide_, buffer_.data(), std::min(room, buffer_.size()));
    if (n > 0) {
      // Once the line has gone, what the program writes is dropped, so that it never waits
      // for room.
      if (!lineClosed_) {
        filter_->FromProgram(std::string_view(buffer_.data(), static_cast<size_t>(n)),
                             &toCaller_);
      }
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return false;
    programClosed_ = true;  // end of file: the program and everything it started have gone
  }
  return false;
}

bool ProgramRelay::MoveOutput() {
  bool moved = false;
  // Bytes the filter has put on the way to the caller go first.
  while (lineClosed_ || toCaller_.empty()) {
    if (outputStart_ == outputEnd_) {
      if (outputClosed_) break;
      ssize_t n = read(programOutput_, output_.data(), output_.size());
      if (n > 0) {
        outputStart_ = 0;
        outputEnd_ = static_cast<size_t>(n);
        moved = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // End of file: the program and everything it started have gone (reading our own pipe
      // cannot fail otherwise).
      if (n == 0 || errno != EAGAIN) outputClosed_ = true;
      break;
    }
    if (lineClosed_) {
      outputStart_ = outputEnd_;  // once the line has gone, what the program writes is dropped
      continue;
    }
    if (lineFull_) break;
    size_t left = outputEnd_ - outputStart_;
    ssize_t n = write(lineOut_, output_.data() + outputStart_, left);
    if (n >= 0) {
      if (n > 0) filter_->ProgramBytesPassed(static_cast<uint64_t>(n));
      outputStart_ += static_cast<size_t>(n);
      lineFull_ = static_cast<size_t>(n) < left;
      moved = moved || n > 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      lineFull_ = true;
      break;
    }
    LineGone();  // the line failed the write: a hang-up, or another error
  }
  return moved;
}

bool ProgramRelay::WriteProgram() {
  if (ProgramHeld()) return false;
  bool moved = false;
  while (!programClosed_ && !toProgram_.empty()) {
    ssize_t n = programInput_ >= 0
                    ? write(programInput_, toProgram_.data(), toProgram_.size())
                    : send(programSide_, toProgram_.data(), toProgram_.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      toProgram_.erase(0, static_cast<size_t>(n));
      moved = moved || n > 0;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) toProgram_.clear();  // the program's side is gone
    return moved;
  }
  return moved;
}

int64_t ProgramRelay::WakeAtMs() const {
  if (programSide_ < 0 || lineClosed_) return RelayFilter::kNoWake;
  return filter_->WakeAtMs();
}

bool ProgramRelay::EndsWait() const { return programSide_ >= 0 && filter_->EndsWait(); }

void ProgramRelay::AtTime(int64_t nowMs) {
  if (programSide_ < 0 || lineClosed_) return;
  filter_->AtTime(nowMs, &toProgram_);
  WriteProgram();
}

void ProgramRelay::Finish(Clock& clock, int timeoutMs) {
  int64_t deadline = clock.NowMs() + timeoutMs;
  // The program reads no more, and what the caller sends now is left on the line for whoever
  // reads it next.
  finishing_ = true;
  toProgram_.clear();
  while (programSide_ >= 0 && !lineClosed_) {
    Move();
    if (programClosed_ && toCaller_.empty() && OutputDone()) break;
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
  if (programOutput_ >= 0) close(programOutput_);
  programOutput_ = -1;
  if (programInput_ >= 0) close(programInput_);
  programInput_ = -1;
  output_ = std::vector<char>();
  filter_ = nullptr;
}

}  // namespace tarvolin

/*
 * Sits between a caller's program and the line to the door, passes bytes both ways on a thread of
 * its own and records them for the test. The program talks to one end of a socket pair; the thread
 * polls the other end, the line and a stop pipe. Each direction has a queue that holds what the
 * receiver has not taken yet. The records are shared with the test's thread, so they are touched
 * only under the mutex.
 */
#include "tests/caller_line_tap.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {

// The literal is split because a hex escape takes every hex digit after it, and "B08" would become
// part of \x18.
const char kZfinHeader[] = "**\x18" "B08";

// Counts matches that do not overlap: "aaaa" holds "aa" twice. The pattern must not be empty, or
// the search would never advance.
int Occurrences(const std::string& bytes, const std::string& pattern) {
  int count = 0;
  for (size_t at = bytes.find(pattern); at != std::string::npos;
       at = bytes.find(pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

namespace {

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes what it can of *from to `fd`; false when `fd` is gone.
bool WriteFrom(int fd, std::string* from) {
  ssize_t n = send(fd, from->data(), from->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  // The line may be a terminal instead of a socket, and `send` refuses that with ENOTSOCK.
  if (n < 0 && errno == ENOTSOCK) n = write(fd, from->data(), from->size());
  if (n > 0) from->erase(0, static_cast<size_t>(n));
  return n >= 0 || errno == EAGAIN || errno == EINTR;
}

}  // namespace

CallerLineTap::CallerLineTap(int line, SendersEnd sendersEnd, DoorsLineFeeds doorsLineFeeds)
    : line_(line), sendersEnd_(sendersEnd), doorsLineFeeds_(doorsLineFeeds) {
  int pair[2];
  if (pipe2(stopPipe_, O_CLOEXEC) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("no socket pair");
  }
  pair_ = pair[0];
  programFd_ = pair[1];
  // The non-blocking flag belongs to the open file, which other descriptors may share, so the old
  // flags are kept for the destructor to restore.
  lineFlags_ = fcntl(line_, F_GETFL);
  NonBlocking(line_);
  NonBlocking(pair_);
  thread_ = std::thread([this] { Run(); });
}

CallerLineTap::~CallerLineTap() {
  // The thread may be waiting in a poll without time-out, and this byte wakes it. It must be
  // joined before the descriptors it uses are closed.
  ssize_t stopped = write(stopPipe_[1], "!", 1);
  (void)stopped;
  thread_.join();
  fcntl(line_, F_SETFL, lineFlags_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
  close(pair_);
  close(programFd_);
}

std::string CallerLineTap::FromProgram() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fromProgram_;
}

std::string CallerLineTap::ToProgram() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return toProgram_;
}

long long CallerLineTap::FromProgramTimeMs(size_t offset) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (offset >= fromProgram_.size()) return -1;
  long long time = -1;
  // Finds the last piece that starts at or before the offset. With pieces starting at 0 and 10,
  // offset 12 gets the second one's time.
  for (const auto& [start, at] : fromProgramTimes_) {
    if (start > offset) break;
    time = at;
  }
  return time;
}

int CallerLineTap::Lost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lost_;
}

void CallerLineTap::Passed(const char* bytes, size_t size, bool fromProgram) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fromProgram) {
    // Noted before the append, while the size is still the offset of the piece's first byte.
    fromProgramTimes_.emplace_back(fromProgram_.size(), NowMs());
    fromProgram_.append(bytes, size);
  } else {
    toProgram_.append(bytes, size);
  }
}

std::string CallerLineTap::LoseSendersEnd(const std::string& bytes, std::string* tail) {
  const std::string zfin = kZfinHeader;
  std::string kept;
  for (char byte : bytes) {
    // Once the tail equals the header it is frozen, so each later 'O' is dropped and counted. The
    // caller keeps the tail between calls, so a header split over two reads is still recognised.
    if (*tail == zfin && byte == 'O') {
      std::lock_guard<std::mutex> lock(mutex_);
      ++lost_;
      continue;
    }
    kept += byte;
    if (*tail != zfin) {
      *tail += byte;
      if (tail->size() > zfin.size()) tail->erase(0, 1);
    }
  }
  return kept;
}

void CallerLineTap::Run() {
  std::string toLine, toProgram;
  bool programOpen = true;
  std::string sendersTail;  // the sender's last bytes, until its ZFIN has passed
  for (;;) {
    // Room to write is asked for only while bytes are queued; otherwise poll would return at once,
    // over and over.
    struct pollfd fds[3] = {{stopPipe_[0], POLLIN, 0},
                            {line_, static_cast<short>(POLLIN | (toLine.empty() ? 0 : POLLOUT)), 0},
                            {pair_, 0, 0}};
    if (programOpen) fds[2].events = static_cast<short>(POLLIN | (toProgram.empty() ? 0 : POLLOUT));
    if (poll(fds, programOpen ? 3 : 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    char buffer[16384];
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(line_, buffer, sizeof buffer);
      if (n > 0) {
        // Recorded as it came from the line, before a carriage return is added below.
        Passed(buffer, static_cast<size_t>(n), false);
        if (programOpen) {
          for (ssize_t i = 0; i < n; ++i) {
            bool madeCrLf = doorsLineFeeds_ == DoorsLineFeeds::kMadeCrLf;
            if (buffer[i] == '\n' && madeCrLf) toProgram += '\r';
            toProgram += buffer[i];
          }
        }
      } else if (n == 0 || errno == EIO) {
        // No one holds the door's side just now (the door hands the line over, or has
        // ended): look again in a while.
        struct pollfd stop = {stopPipe_[0], POLLIN, 0};
        // Waiting on the stop pipe keeps a hung-up line from spinning the loop and still lets the
        // destructor end it.
        if (poll(&stop, 1, 10) > 0) return;
      }
    }
    if (programOpen && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(pair_, buffer, sizeof buffer);
      if (n > 0) {
        std::string bytes(buffer, static_cast<size_t>(n));
        if (sendersEnd_ == SendersEnd::kLost) bytes = LoseSendersEnd(bytes, &sendersTail);
        Passed(bytes.data(), bytes.size(), true);
        toLine += bytes;
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        programOpen = false;  // the program has ended; the line is still watched
        toProgram.clear();
      }
    }
    // The result is ignored because the line may come back; unsent bytes stay queued.
    if (!toLine.empty()) WriteFrom(line_, &toLine);
    if (programOpen && !toProgram.empty() && !WriteFrom(pair_, &toProgram)) {
      programOpen = false;
      toProgram.clear();
    }
  }
}

}  // namespace tarvolin::testing

/*
 * Holds the master side of a pseudo-terminal and acts as the far end of the program's line: Type
 * writes to it, and what the program prints gathers in output_. ReadSome makes one timed read;
 * WaitFor and ReadQuiet repeat it until the text, a silence or the deadline comes. Deadlines use
 * the monotonic clock, which a change of the system time does not move.
 */
#include "tests/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tarvolin::testing {

long long NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

std::string ReadUntil(int fd, const std::string& wanted, int timeoutMs) {
  std::string got;
  long long deadline = NowMs() + timeoutMs;
  while ((wanted.empty() || got.find(wanted) == std::string::npos) && NowMs() < deadline) {
    struct pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(deadline - NowMs())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

PseudoTerminal::PseudoTerminal(int rows, int columns, Mode mode) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  slavePath_ = ptsname(master_);
  int slave = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  if (mode == Mode::kRaw) {
    struct termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(slave, TIOCSWINSZ, &size);
  // Mode and size belong to the terminal, not to this descriptor, so they outlast the close and
  // meet the program that opens the slave side next.
  close(slave);
}

PseudoTerminal::~PseudoTerminal() { HangUp(); }

bool PseudoTerminal::ReadSome(int timeoutMs) {
  if (master_ < 0) return false;
  struct pollfd fd = {master_, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    // EIO: no slave side is open just now; nothing more can be read at this moment.
    if (timeoutMs > 0) usleep(10000);
    return false;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

// Text read earlier counts too: to wait for a second showing of the same words, call ClearOutput
// in between.
bool PseudoTerminal::WaitFor(const std::string& wanted, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  while (wanted.empty() || output_.find(wanted) == std::string::npos) {
    long long left = deadline - NowMs();
    if (left <= 0) return wanted.empty();
    // A false result does not end the wait, as the program may open the slave side later; the
    // pause in ReadSome keeps this loop from spinning until then.
    ReadSome(static_cast<int>(left));
  }
  return true;
}

void PseudoTerminal::ReadQuiet(int quietMs, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  // The deadline is looked at between reads, so the call can last up to `quietMs` longer than
  // `timeoutMs`.
  while (NowMs() < deadline && ReadSome(quietMs)) {
  }
}

void PseudoTerminal::Type(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) throw std::runtime_error("cannot type");
    // A terminal may take fewer bytes than offered; the loop goes on with the rest.
    if (n > 0) done += static_cast<size_t>(n);
  }
}

void PseudoTerminal::HangUp() {
  if (heldSlave_ >= 0) close(heldSlave_);
  heldSlave_ = -1;
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PseudoTerminal::HoldSlaveOpen() {
  if (heldSlave_ < 0) heldSlave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

int PseudoTerminal::ReadableOnSlave() const {
  int count = 0;
  if (heldSlave_ < 0 || ioctl(heldSlave_, FIONREAD, &count) != 0) return -1;
  return count;
}

std::optional<bool> PseudoTerminal::SlaveExclusive() const {
  int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return true;  // refused: it is
  int exclusive = 0;
  bool known = ioctl(fd, TIOCGEXCL, &exclusive) == 0;
  // Worked out before close, which may change errno.
  [[maybe_unused]] bool unsupported = !known && errno == ENOSYS;
  close(fd);
#ifdef TARVOLIN_EMULATOR
  if (unsupported) return std::nullopt;
#endif
  return !known || exclusive != 0;
}

}  // namespace tarvolin::testing

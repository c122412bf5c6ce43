// The caller line's device: a serial port such as /dev/ttyS0, or a pseudo-terminal slave.
//
// - Claim opens it with O_NONBLOCK and sets CLOCAL at once, so that nothing waits for carrier,
//   and holds it for this program alone with flock, which binds root too and which the kernel
//   drops when the descriptor closes, so a door that dies leaves no lock behind. A serial port
//   (a device with modem lines) is also set TIOCEXCL, so that openers that take no flock get
//   EBUSY; the driver clears that flag at the port's last close. A pseudo-terminal keeps the
//   flag for as long as its master is open, even after its holder has died, which would shut
//   every later non-root opener out: it is held with the flock alone. The descriptor stays
//   non-blocking: every read and write takes what is there and returns, and Wait is the only
//   place that blocks.
// - HUPCL is cleared as soon as the device is open: the last close of a tty with HUPCL drops
//   DTR, and lowering DTR is the door's own act (SetModemLines), never a side effect of
//   letting the port go to a transfer program.
// - Raw 8N1 with INPCK and PARMRK: a byte with a framing error arrives as FF 00 c, a break as
//   FF 00 00, a real FF doubled (marked_input.h reads them). Lost bytes are never marked in
//   the data; they are read from the driver's counters (TIOCGICOUNT): an overrun of the
//   receiver is a line error, a byte dropped by the kernel's full buffer an overflow.
// - Receive takes no more than the caller line's queue has room for: what has arrived beyond
//   that stays in the kernel's buffer, as it would in the queue of a door that reads on.
// - A pseudo-terminal has no modem lines (every TIOCM* call fails): they count as high. When
//   its master side closes, the slave polls POLLHUP and reads 0 or EIO: that is its hang-up.
// - "stdio" is the program's own standard input and output, as BBS software that relays the
//   caller's connection gives them (a pseudo-terminal, a pipe pair or a socket). They are
//   shared with the BBS and with the transfer program, so they are never opened, closed,
//   locked or made non-blocking here: every read and write is preceded by a poll that says it
//   will not block, and writes go in pieces small enough for any of them to take at once. A
//   terminal there is set raw; nothing else about it changes.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/line_speeds.h"
#include "platform/port_table.h"
#include "platform/posix/marked_input.h"
#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

// The termios constant of each of kLineSpeeds, in the same order.
constexpr std::array<speed_t, kLineSpeeds.size()> kSpeedConstants = {
    B75, B110, B150, B300, B600, B1200, B1800, B2400, B4800, B9600, B19200};

// The constant for `bitsPerSecond`; B0 for a speed outside the table.
speed_t SpeedConstant(int bitsPerSecond) {
  for (size_t i = 0; i < kLineSpeeds.size(); ++i) {
    if (kLineSpeeds[i] == bitsPerSecond) return kSpeedConstants[i];
  }
  return B0;
}

// A write to standard output this small never blocks once poll has said it may write.
constexpr size_t kStandardIoPiece = 256;

bool Readable(int fd) {
  struct pollfd poller = {fd, POLLIN, 0};
  return poll(&poller, 1, 0) > 0;
}

bool Writable(int fd) {
  struct pollfd poller = {fd, POLLOUT, 0};
  return poll(&poller, 1, 0) > 0 && !(poller.revents & (POLLERR | POLLHUP | POLLNVAL));
}

// A serial port has modem lines; a pseudo-terminal has none (TIOCMGET fails).
bool HasModemLines(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0;
}

// Opens `device` without waiting for carrier and holds it for this program alone (flock, and
// TIOCEXCL on a serial port); kNoError with *fd and its mode, or 7 / 68 as Claim gives them.
ErrorNumber OpenAndHold(const std::string& device, int* fdOut, struct termios* mode) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOMEM ? kOutOfMemory : kDeviceUnavailable;
  if (!isatty(fd) || tcgetattr(fd, mode) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return kDeviceUnavailable;
  }
  if (HasModemLines(fd)) ioctl(fd, TIOCEXCL);
  *fdOut = fd;
  return kNoError;
}

class PosixSerialPortImpl : public SerialPort {
 public:
  explicit PosixSerialPortImpl(Clock& clock) : clock_(clock) {}

  ErrorNumber Claim(const std::string& device) override {
    Release();
    hungUp_ = false;
    marked_.Reset();
    if (device == kStandardIoPort) {
      standardIo_ = true;
      fd_ = STDIN_FILENO;
      outFd_ = STDOUT_FILENO;
      return kNoError;
    }
    int fd = -1;
    struct termios mode;
    if (ErrorNumber error = OpenAndHold(device, &fd, &mode)) return error;
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cflag &= ~HUPCL;
    tcsetattr(fd, TCSANOW, &mode);
    fd_ = fd;
    outFd_ = fd;
    losses_ = LossCountsNow();
    return kNoError;
  }

  ErrorNumber Configure(int bitsPerSecond) override {
    if (standardIo_) return ConfigureStandardIo();
    speed_t speed = SpeedConstant(bitsPerSecond);
    struct termios mode;
    if (fd_ < 0 || speed == B0 || tcgetattr(fd_, &mode) != 0) return kDeviceUnavailable;
    cfmakeraw(&mode);
    mode.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    mode.c_cflag |= CS8 | CLOCAL | CREAD;
    mode.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP | IXON | IXOFF);
    mode.c_iflag |= INPCK | PARMRK;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, speed);
    cfsetospeed(&mode, speed);
    // tcsetattr reports success when any of the changes took effect: read the mode back.
    struct termios set;
    if (tcsetattr(fd_, TCSANOW, &mode) != 0 || tcgetattr(fd_, &set) != 0 ||
        cfgetospeed(&set) != speed || (set.c_cflag & CSIZE) != CS8 || (set.c_cflag & HUPCL)) {
      return kDeviceUnavailable;
    }
    tcflush(fd_, TCIFLUSH);  // input only: flushing output would lose bytes already written
    marked_.Reset();
    return kNoError;
  }

  void SetModemLines(bool dtr, bool rts) override {
    if (fd_ < 0 || standardIo_) return;
    int raise = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int lower = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (raise) ioctl(fd_, TIOCMBIS, &raise);
    if (lower) ioctl(fd_, TIOCMBIC, &lower);
  }

  ModemLines ReadModemLines() override {
    int bits = 0;
    if (fd_ < 0 || standardIo_ || ioctl(fd_, TIOCMGET, &bits) != 0) {
      return ModemLines{false, true, true, true};
    }
    return ModemLines{true, (bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0,
                      (bits & TIOCM_CAR) != 0};
  }

  void Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
               bool* overflow) override {
    if (fd_ < 0) return;
    // Each byte of the stream completes at most one received byte, so reading no more bytes
    // than there is room for never takes in more than fits; the rest waits in the kernel.
    unsigned char buffer[4096];
    if (standardIo_) {
      ReceiveStandardIo(buffer, sizeof buffer, most, bytes);
      return;
    }
    for (const size_t start = bytes->size(); bytes->size() - start < most;) {
      size_t room = most - (bytes->size() - start);
      ssize_t n = read(fd_, buffer, std::min(sizeof buffer, room));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (n < 0 && errno != EAGAIN)) hungUp_ = true;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) marked_.Feed(buffer[i], bytes);
    }
    LossCounts counts = LossCountsNow();
    if (counts.overrun != losses_.overrun) *overrun = true;
    if (counts.bufferFull != losses_.bufferFull) *overflow = true;
    losses_ = counts;
  }

  size_t Send(std::string_view bytes) override {
    if (fd_ < 0 || bytes.empty()) return 0;
    if (standardIo_) {
      if (!Writable(outFd_)) return 0;
      bytes = bytes.substr(0, kStandardIoPiece);
    }
    for (;;) {
      ssize_t n = write(outFd_, bytes.data(), bytes.size());
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      if (errno != EAGAIN) hungUp_ = true;
      return 0;
    }
  }

  size_t OutputPending() override {
    if (fd_ < 0) return 0;
    int queued = 0;
    if (ioctl(outFd_, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
    // A UART's shift register may still hold the last byte after the queue has emptied.
    unsigned int status = 0;
    if (queued == 0 && !standardIo_ && ioctl(fd_, TIOCSERGETLSR, &status) == 0 &&
        !(status & TIOCSER_TEMT)) {
      queued = 1;
    }
    return static_cast<size_t>(queued);
  }

  bool HungUp() override { return hungUp_; }

  PortWake Wait(const PortWait& what) override {
    int64_t deadline = what.timeoutMs < 0 ? -1 : clock_.NowMs() + what.timeoutMs;
    for (;;) {
      struct pollfd fds[3];
      nfds_t count = 0;
      bool apart = outFd_ != fd_;  // standard input and output: two descriptors to watch
      short events = (what.input ? POLLIN : 0) | (what.output && !apart ? POLLOUT : 0);
      int lineIndex = -1;
      int outIndex = -1;
      if (fd_ >= 0) {
        lineIndex = static_cast<int>(count);
        fds[count++] = {fd_, events, 0};  // hang-ups are reported whatever is asked for
        if (apart) {
          outIndex = static_cast<int>(count);
          fds[count++] = {outFd_, static_cast<short>(what.output ? POLLOUT : 0), 0};
        }
      }
      int signalIndex = -1;
      if (what.endingSignal && EndingSignalFd() >= 0) {
        signalIndex = static_cast<int>(count);
        fds[count++] = {EndingSignalFd(), POLLIN, 0};
      }
      int timeout = -1;
      if (deadline >= 0) {
        int64_t left = deadline - clock_.NowMs();
        timeout = left > 0 ? static_cast<int>(left) : 0;
      }
      int ready = poll(fds, count, timeout);
      if (what.endingSignal && EndingSignalArrived()) return PortWake::kEndingSignal;
      if (ready < 0) {
        if (errno == EINTR) continue;
        return PortWake::kDeadline;  // poll itself failed: let the caller look again
      }
      if (ready == 0) return PortWake::kDeadline;
      if (signalIndex >= 0 && fds[signalIndex].revents) return PortWake::kEndingSignal;
      for (int index : {lineIndex, outIndex}) {
        if (index >= 0 && (fds[index].revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
      }
      return PortWake::kLine;
    }
  }

  void Release() override {
    if (fd_ < 0) return;
    if (standardIo_) {  // shared with the BBS and the transfer program: kept open
      standardIo_ = false;
      fd_ = outFd_ = -1;
      return;
    }
    LetDeviceGo(fd_);
    fd_ = outFd_ = -1;
  }

 private:
  Clock& clock_;  // the Wait's time-out

  ErrorNumber ConfigureStandardIo() {
    struct termios mode;
    if (tcgetattr(fd_, &mode) == 0) {
      cfmakeraw(&mode);
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
      tcsetattr(fd_, TCSANOW, &mode);
      tcflush(fd_, TCIFLUSH);
    } else {
      // Not a terminal: drop what has arrived before, as a receiver's flush does.
      unsigned char buffer[4096];
      while (Readable(fd_) && read(fd_, buffer, sizeof buffer) > 0) {
      }
    }
    return kNoError;
  }

  // Takes what standard input holds, byte for byte, up to `most` bytes; its end, EIO or a
  // hang-up is a hang-up.
  void ReceiveStandardIo(unsigned char* buffer, size_t size, size_t most,
                         std::vector<ReceivedByte>* bytes) {
    for (size_t taken = 0; !hungUp_ && taken < most && Readable(fd_);) {
      ssize_t n = read(fd_, buffer, std::min(size, most - taken));
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        hungUp_ = true;
        break;
      }
      for (ssize_t i = 0; i < n; ++i) bytes->push_back(ReceivedByte{buffer[i], false});
      taken += static_cast<size_t>(n);
    }
  }

  // The driver's counts of lost bytes: `overrun`, the receiver not served in time;
  // `bufferFull`, the kernel's buffer full. Zero where the device keeps none.
  struct LossCounts {
    int overrun = 0;
    int bufferFull = 0;
  };
  LossCounts LossCountsNow() {
    struct serial_icounter_struct counts = {};
    if (fd_ < 0 || ioctl(fd_, TIOCGICOUNT, &counts) != 0) return LossCounts{};
    return LossCounts{counts.overrun, counts.buf_overrun};
  }

  int fd_ = -1;     // the device, or standard input
  int outFd_ = -1;  // the device, or standard output
  bool standardIo_ = false;
  bool hungUp_ = false;
  MarkedInput marked_;
  LossCounts losses_;  // as last seen
};

}  // namespace

ErrorNumber OpenDeviceForProgram(const std::string& device, int bitsPerSecond, int* fdOut) {
  speed_t speed = SpeedConstant(bitsPerSecond);
  if (speed == B0) return kDeviceUnavailable;
  int fd = -1;
  struct termios mode;
  if (ErrorNumber error = OpenAndHold(device, &fd, &mode)) return error;
  // No marking of errors here: the program reads the line's bytes as they are.
  cfmakeraw(&mode);
  mode.c_cflag &= ~(CSIZE | PARENB | CSTOPB | HUPCL);
  mode.c_cflag |= CS8 | CLOCAL | CREAD | CRTSCTS;
  mode.c_iflag &= ~(IXON | IXOFF | IXANY);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, speed);
  cfsetospeed(&mode, speed);
  struct termios set;
  int flags = fcntl(fd, F_GETFL);
  if (tcsetattr(fd, TCSANOW, &mode) != 0 || tcgetattr(fd, &set) != 0 ||
      cfgetospeed(&set) != speed || (set.c_cflag & CSIZE) != CS8 || (set.c_cflag & HUPCL) ||
      flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    LetDeviceGo(fd);
    return kDeviceUnavailable;
  }
  *fdOut = fd;
  return kNoError;
}

void LetDeviceGo(int fd) {
  if (HasModemLines(fd)) ioctl(fd, TIOCNXCL);
  close(fd);  // HUPCL is off: DTR and RTS stay as they are; the flock goes with the last close
}

std::unique_ptr<SerialPort> MakePosixSerialPort(Clock& clock) {
  return std::make_unique<PosixSerialPortImpl>(clock);
}

}  // namespace tarvolin

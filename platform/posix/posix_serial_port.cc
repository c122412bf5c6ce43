// The caller line's device: a serial port such as /dev/ttyS0, or a pseudo-terminal slave.
//
// - Claim opens it with O_NONBLOCK and sets CLOCAL at once, so that nothing waits for carrier,
//   and holds it for this program alone with TIOCEXCL (other openers get EBUSY) and flock
//   (which also binds root); the kernel drops both when the descriptor closes, so a door that
//   dies leaves no lock behind. The descriptor stays non-blocking: every read and write takes
//   what is there and returns, and Wait is the only place that blocks.
// - HUPCL is cleared as soon as the device is open: the last close of a tty with HUPCL drops
//   DTR, and lowering DTR is the door's own act (SetModemLines), never a side effect of
//   letting the port go to a transfer program.
// - Raw 8N1 with INPCK and PARMRK: a byte with a framing error arrives as FF 00 c, a break as
//   FF 00 00, a real FF doubled (marked_input.h reads them). Overruns are never marked in the
//   data; they are read from the driver's counters (TIOCGICOUNT).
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

#include <cerrno>

#include "platform/port_table.h"
#include "platform/posix/marked_input.h"
#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

speed_t SpeedConstant(int bitsPerSecond) {
  switch (bitsPerSecond) {
    case 75: return B75;
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B0;
  }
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

// Opens `device` without waiting for carrier and holds it for this program alone (TIOCEXCL
// and flock); 0 with *fd and its mode, or 7 / 68 as Claim gives them.
ErrorNumber OpenAndHold(const std::string& device, int* fdOut, struct termios* mode) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOMEM ? kOutOfMemory : kDeviceUnavailable;
  if (!isatty(fd) || tcgetattr(fd, mode) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return kDeviceUnavailable;
  }
  ioctl(fd, TIOCEXCL);
  *fdOut = fd;
  return kNoError;
}

class PosixSerialPortImpl : public SerialPort {
 public:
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
    overruns_ = OverrunCount();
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

  void Receive(std::vector<ReceivedByte>* bytes, bool* overrun) override {
    if (fd_ < 0) return;
    unsigned char buffer[4096];
    if (standardIo_) {
      ReceiveStandardIo(buffer, sizeof buffer, bytes);
      return;
    }
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (n < 0 && errno != EAGAIN)) hungUp_ = true;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) marked_.Feed(buffer[i], bytes);
    }
    uint64_t count = OverrunCount();
    if (count != overruns_) *overrun = true;
    overruns_ = count;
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
    int64_t deadline = what.timeoutMs < 0 ? -1 : PosixClock().NowMs() + what.timeoutMs;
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
        int64_t left = deadline - PosixClock().NowMs();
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
    ioctl(fd_, TIOCNXCL);
    close(fd_);  // HUPCL is off: DTR and RTS stay as they are; the flock goes with the close
    fd_ = outFd_ = -1;
  }

 private:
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

  // Takes what standard input holds, byte for byte; its end, EIO or a hang-up is a hang-up.
  void ReceiveStandardIo(unsigned char* buffer, size_t size, std::vector<ReceivedByte>* bytes) {
    while (!hungUp_ && Readable(fd_)) {
      ssize_t n = read(fd_, buffer, size);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        hungUp_ = true;
        break;
      }
      for (ssize_t i = 0; i < n; ++i) bytes->push_back(ReceivedByte{buffer[i], false});
    }
  }

  uint64_t OverrunCount() {
    struct serial_icounter_struct counts = {};
    if (fd_ < 0 || ioctl(fd_, TIOCGICOUNT, &counts) != 0) return 0;
    return static_cast<uint64_t>(counts.overrun) + static_cast<uint64_t>(counts.buf_overrun);
  }

  int fd_ = -1;     // the device, or standard input
  int outFd_ = -1;  // the device, or standard output
  bool standardIo_ = false;
  bool hungUp_ = false;
  MarkedInput marked_;
  uint64_t overruns_ = 0;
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
  ioctl(fd, TIOCNXCL);
  close(fd);  // HUPCL is off: DTR and RTS stay; the flock goes with the last close
}

SerialPort& PosixSerialPort() {
  static PosixSerialPortImpl port;
  return port;
}

}  // namespace tarvolin

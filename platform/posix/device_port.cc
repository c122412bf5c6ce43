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
#include "platform/posix/device_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/line_speeds.h"
#include "platform/posix/port_steps.h"
#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

// The termios constant of each of kLineSpeeds, in the same order.
constexpr std::array<speed_t, kLineSpeeds.size()> kSpeedConstants = {
    B75,   B110,  B150,  B300,   B600,  B1200, B1800,
    B2400, B4800, B9600, B19200, B38400, B57600, B115200};

// The constant for `bitsPerSecond`; B0 for a speed outside the table.
speed_t SpeedConstant(int bitsPerSecond) {
  for (size_t i = 0; i < kLineSpeeds.size(); ++i) {
    if (kLineSpeeds[i] == bitsPerSecond) return kSpeedConstants[i];
  }
  return B0;
}

// Gives up the hold OpenAndHold took (TIOCEXCL where `exclusive`, the flock) and closes `fd`.
void CloseHeld(int fd, bool exclusive) {
  if (exclusive) ioctl(fd, TIOCNXCL);
  close(fd);  // HUPCL is off: DTR and RTS stay as they are; the flock goes with the last close
}

// Opens `device` without waiting for carrier and holds it for this program alone (flock, and
// TIOCEXCL on a serial port); kNoError with *fd, its mode and whether it has modem lines, or
// 7 / 68 as Claim gives them.
ErrorNumber OpenAndHold(const std::string& device, int* fdOut, struct termios* mode,
                        bool* modemLines) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOMEM ? kOutOfMemory : kDeviceUnavailable;
  // tcgetattr fails on anything that is not a terminal: it is the isatty test too.
  if (tcgetattr(fd, mode) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return kDeviceUnavailable;
  }
  *modemLines = HasModemLines(fd);
  if (*modemLines) ioctl(fd, TIOCEXCL);
  *fdOut = fd;
  return kNoError;
}

// The caller line's mode on the claimed device at `speed`: raw 8N1, errors marked, no
// hang-up on close, no waiting for carrier; the rest of `mode` kept.
struct termios LineMode(struct termios mode, speed_t speed) {
  cfmakeraw(&mode);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  mode.c_cflag |= CS8 | CLOCAL | CREAD;
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP | IXON | IXOFF);
  mode.c_iflag |= INPCK | PARMRK;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, speed);
  cfsetospeed(&mode, speed);
  return mode;
}

bool SameMode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace

ErrorNumber DevicePort::Claim(const std::string& device) {
  Release();
  hungUp_ = false;
  marked_.Reset();
  int fd = -1;
  // Whether the device has modem lines and keeps loss counts does not change while it is
  // held: learnt once here, so that a device without them costs no call to ask each time.
  if (ErrorNumber error = OpenAndHold(device, &fd, &mode_, &modemLines_)) return error;
  if (!modemLines_) KeepName(device, fd);
  // The mode is kept for Configure: read once a claim. A device left as a claim before
  // left it (a second claim in the same call) needs no change here.
  modeRead_ = true;
  if ((mode_.c_cflag & (CLOCAL | CREAD)) != (CLOCAL | CREAD) || (mode_.c_cflag & HUPCL)) {
    mode_.c_cflag |= CLOCAL | CREAD;
    mode_.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    tcsetattr(fd, TCSANOW, &mode_);
    modeRead_ = false;  // asked for, not read back
  }
  fd_ = fd;
  countsKept_ = true;
  losses_ = LossCountsNow();
  return kNoError;
}

ErrorNumber DevicePort::Configure(int bitsPerSecond) {
  speed_t speed = SpeedConstant(bitsPerSecond);
  // A pseudo-terminal's speed changes nothing: one outside the table leaves it at its own.
  if (speed == B0 && !modemLines_) speed = cfgetospeed(&mode_);
  if (fd_ < 0 || speed == B0) return kDeviceUnavailable;
  struct termios mode = LineMode(mode_, speed);
  // A mode read at this claim that already is the line's (the door's second claim in a
  // call) is left as it is: the read shows it holds.
  if (!modeRead_ || !SameMode(mode, mode_)) {
    // tcsetattr reports success when any of the changes took effect: read the mode back.
    struct termios set;
    if (tcsetattr(fd_, TCSANOW, &mode) != 0 || tcgetattr(fd_, &set) != 0 ||
        cfgetospeed(&set) != speed || (set.c_cflag & CSIZE) != CS8 ||
        (set.c_cflag & HUPCL)) {
      return kDeviceUnavailable;
    }
    mode_ = set;
    modeRead_ = true;
  }
  return kNoError;
}

void DevicePort::DropInput() {
  if (fd_ < 0) return;
  tcflush(fd_, TCIFLUSH);  // input only: flushing output would lose bytes already written
  marked_.Reset();
}

void DevicePort::SetModemLines(bool dtr, bool rts) {
  if (fd_ < 0 || !modemLines_) return;
  int raise = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int lower = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  if (raise) ioctl(fd_, TIOCMBIS, &raise);
  if (lower) ioctl(fd_, TIOCMBIC, &lower);
}

ModemLines DevicePort::ReadModemLines() {
  int bits = 0;
  if (fd_ < 0 || !modemLines_ || ioctl(fd_, TIOCMGET, &bits) != 0) {
    return ModemLines{false, true, true, true};
  }
  return ModemLines{true, (bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0,
                    (bits & TIOCM_CAR) != 0};
}

void DevicePort::Receive(size_t most, std::vector<ReceivedByte>* bytes, bool* overrun,
                         bool* overflow) {
  if (fd_ < 0) return;
  // Each byte of the stream completes at most one received byte, so reading no more bytes
  // than there is room for never takes in more than fits; the rest waits in the kernel.
  unsigned char buffer[4096];
  for (const size_t start = bytes->size(); bytes->size() - start < most;) {
    size_t room = most - (bytes->size() - start);
    size_t asked = std::min(sizeof buffer, room);
    ssize_t n = read(fd_, buffer, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN)) hungUp_ = true;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) marked_.Feed(buffer[i], bytes);
    // A short read took all the device held: asking again would only be told EAGAIN.
    if (static_cast<size_t>(n) < asked) break;
  }
  LossCounts counts = LossCountsNow();
  if (counts.overrun != losses_.overrun) *overrun = true;
  if (counts.bufferFull != losses_.bufferFull) *overflow = true;
  losses_ = counts;
}

size_t DevicePort::Send(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return 0;
  for (;;) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN) hungUp_ = true;
    return 0;
  }
}

size_t DevicePort::OutputPending() {
  if (fd_ < 0) return 0;
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  // A UART's shift register may still hold the last byte after the queue has emptied; a
  // device without modem lines (a pseudo-terminal) is no UART and is not asked.
  unsigned int status = 0;
  if (queued == 0 && modemLines_ && ioctl(fd_, TIOCSERGETLSR, &status) == 0 &&
      !(status & TIOCSER_TEMT)) {
    queued = 1;
  }
  return static_cast<size_t>(queued);
}

PortWake DevicePort::Wait(const PortWait& what) {
  LineDescriptors line;
  if (fd_ >= 0) {
    line.Add(fd_, static_cast<short>((what.input ? POLLIN : 0) | (what.output ? POLLOUT : 0)));
  }
  return WaitForLine(clock_, line, what.endingSignal, what.timeoutMs, &hungUp_);
}

void DevicePort::Release() {
  if (fd_ < 0) return;
  CloseHeld(fd_, modemLines_);
  fd_ = -1;
}

DevicePort::LossCounts DevicePort::LossCountsNow() {
  struct serial_icounter_struct counts = {};
  if (fd_ < 0 || !countsKept_) return LossCounts{};
  if (ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
    countsKept_ = false;
    return LossCounts{};
  }
  return LossCounts{counts.overrun, counts.buf_overrun};
}

// A pseudo-terminal's name goes to the next one opened as soon as nothing holds it, as
// after its caller hung up while the line was lent out or between two claims: a later
// claim by name would then take another program's terminal for the caller's line. A
// descriptor of the device kept open (without a lock, so others may still claim it) from
// its first claim to the program's end keeps the name this line's: a later claim finds the
// caller's line, hung up or not. A serial port keeps its name; it is not held so.
// `fd` is the device just opened by that name; it is opened again through /proc, which
// names that very device.
void DevicePort::KeepName(const std::string& device, int fd) {
  if (nameKept_ == device) return;
  if (nameFd_ >= 0) close(nameFd_);
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  nameFd_ = open(self.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  nameKept_ = device;
}

ErrorNumber OpenDeviceForProgram(const std::string& device, int bitsPerSecond, int* fdOut) {
  speed_t speed = SpeedConstant(bitsPerSecond);
  if (speed == B0) return kDeviceUnavailable;
  int fd = -1;
  struct termios mode;
  bool modemLines = false;
  if (ErrorNumber error = OpenAndHold(device, &fd, &mode, &modemLines)) return error;
  // No marking of errors here: the program reads the line's bytes as they are.
  cfmakeraw(&mode);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL);
  mode.c_cflag |= CS8 | CLOCAL | CREAD | CRTSCTS;
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, speed);
  cfsetospeed(&mode, speed);
  struct termios set;
  if (tcsetattr(fd, TCSANOW, &mode) != 0 || tcgetattr(fd, &set) != 0 ||
      cfgetospeed(&set) != speed || (set.c_cflag & CSIZE) != CS8 || (set.c_cflag & HUPCL)) {
    CloseHeld(fd, modemLines);
    return kDeviceUnavailable;
  }
  *fdOut = fd;
  return kNoError;
}

void LetDeviceGo(int fd) { CloseHeld(fd, HasModemLines(fd)); }

bool HasModemLines(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0;
}

}  // namespace tarvolin

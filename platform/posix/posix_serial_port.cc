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
// - A connection inherited from the BBS ("stdio", "fd:N", "telnet:N", "telnet:stdio",
//   port_table.h) is shared with the BBS and with the transfer program, so it is never opened,
//   closed, locked or made non-blocking here, and no file status flag of it changes: a socket
//   is read and written with MSG_DONTWAIT, anything else only after a poll that says the call
//   will not block, in pieces small enough for any of them to take at once. A terminal there
//   is set raw; nothing else about it changes. Its end of input, EIO, ECONNRESET, EPIPE or a
//   hang-up is a hang-up.
// - On a Telnet connection the Telnet layer (telnet.h) stands between the descriptor and the
//   line: the door's requests go out at the first claim of the connection in this program,
//   with nothing waited for (the layer takes them as in force until the client refuses), and
//   the layer, with what was agreed, outlives the release so that a later claim goes on with
//   it. Answers go out as they arise. CR LF from a client not in BINARY is one key here. Since
//   a byte from the wire gives at most one data byte, reading no more wire bytes than the line
//   has room for keeps the receive limit. What the encoding adds to a send waits here until the
//   descriptor takes it; no new byte is taken meanwhile. What waits for the connection is
//   bounded: while it holds kMostWaiting bytes, nothing more is read from the caller and the
//   waits watch for room instead, so a caller that sends requests and never reads the answers
//   holds the door still, not its memory.
#include <fcntl.h>
#include <linux/serial.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/codecs/port_table.h"
#include "platform/codecs/telnet.h"
#include "platform/line_speeds.h"
#include "platform/posix/marked_input.h"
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

// A write to a pipe or terminal this small never blocks once poll has said it may write.
constexpr size_t kInheritedPiece = 256;
// The most data bytes encoded for a Telnet connection at once.
constexpr size_t kTelnetPiece = 4096;
// The most bytes that wait for a Telnet connection before nothing more is read from it. An
// answer is never longer than the request it answers, so a read of no more than the room
// left keeps to it.
constexpr size_t kMostWaiting = 16 * 1024;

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

// One read of an inherited descriptor that never blocks and changes none of its flags: as
// read(2), with -1 and EAGAIN when nothing is there.
ssize_t ReadNow(int fd, bool socket, unsigned char* buffer, size_t size) {
  if (socket) return recv(fd, buffer, size, MSG_DONTWAIT);
  if (!Readable(fd)) {
    errno = EAGAIN;
    return -1;
  }
  return read(fd, buffer, size);
}

// One write to an inherited descriptor that never blocks and changes none of its flags: as
// write(2), with -1 and EAGAIN when it takes nothing now.
ssize_t WriteNow(int fd, bool socket, std::string_view bytes) {
  if (socket) return send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (!Writable(fd)) {
    errno = EAGAIN;
    return -1;
  }
  return write(fd, bytes.data(), std::min(bytes.size(), kInheritedPiece));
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

class PosixSerialPortImpl : public SerialPort {
 public:
  explicit PosixSerialPortImpl(Clock& clock) : clock_(clock) {}
  // The inherited terminal goes back to the BBS as the door found it. Not at each Release: a
  // transfer program that borrows it needs it raw, and a cooked line meanwhile would echo the
  // caller's bytes or take them as keyboard signals.
  ~PosixSerialPortImpl() override {
    if (foundModeFd_ >= 0) tcsetattr(foundModeFd_, TCSANOW, &foundMode_);
  }

  ErrorNumber Claim(const std::string& device) override {
    Release();
    hungUp_ = false;
    marked_.Reset();
    bool malformed = false;
    std::optional<InheritedConnection> connection = ReadInheritedConnection(device, &malformed);
    if (malformed) return kDeviceUnavailable;
    if (connection) return ClaimInherited(*connection);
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
    outFd_ = fd;
    socket_ = outSocket_ = false;
    countsKept_ = true;
    losses_ = LossCountsNow();
    return kNoError;
  }

  ErrorNumber Configure(int bitsPerSecond) override {
    if (inherited_) return ConfigureInherited();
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

  void DropInput() override {
    if (fd_ < 0) return;
    if (inherited_) {
      DropInheritedInput();
      return;
    }
    tcflush(fd_, TCIFLUSH);  // input only: flushing output would lose bytes already written
    marked_.Reset();
  }

  void SetModemLines(bool dtr, bool rts) override {
    if (fd_ < 0 || inherited_ || !modemLines_) return;
    int raise = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int lower = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (raise) ioctl(fd_, TIOCMBIS, &raise);
    if (lower) ioctl(fd_, TIOCMBIC, &lower);
  }

  ModemLines ReadModemLines() override {
    int bits = 0;
    if (fd_ < 0 || inherited_ || !modemLines_ || ioctl(fd_, TIOCMGET, &bits) != 0) {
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
    if (inherited_) {
      ReceiveInherited(buffer, sizeof buffer, most, bytes);
      return;
    }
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

  size_t Send(std::string_view bytes) override {
    if (fd_ < 0 || bytes.empty()) return 0;
    if (inherited_) return SendInherited(bytes);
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
    if (inherited_) FlushWire();
    // A TCP socket's output queue holds what has been sent until the other end acknowledges
    // it, which may come tens of milliseconds after the bytes arrived: only what is not yet
    // sent counts. A socket that cannot tell (a local one, whose bytes are with its reader)
    // has none.
    int queued = 0;
    if (ioctl(outFd_, outSocket_ ? SIOCOUTQNSD : TIOCOUTQ, &queued) != 0 || queued < 0) {
      queued = 0;
    }
    queued += static_cast<int>(wire_.size());
    // A UART's shift register may still hold the last byte after the queue has emptied; a
    // device without modem lines (a pseudo-terminal) is no UART and is not asked.
    unsigned int status = 0;
    if (queued == 0 && modemLines_ && !inherited_ && ioctl(fd_, TIOCSERGETLSR, &status) == 0 &&
        !(status & TIOCSER_TEMT)) {
      queued = 1;
    }
    return static_cast<size_t>(queued);
  }

  bool HungUp() override { return hungUp_; }

  std::string TelnetState() override { return telnet_ ? telnet_->Saved() : ""; }

  PortWake Wait(const PortWait& what) override {
    int64_t deadline = what.timeoutMs < 0 ? -1 : clock_.NowMs() + what.timeoutMs;
    for (;;) {
      struct pollfd fds[3];
      nfds_t count = 0;
      bool apart = outFd_ != fd_;  // standard input and output: two descriptors to watch
      // Answers that wait go out as soon as the connection takes them; while they fill the
      // room, the caller's input waits for that.
      bool output = what.output || !wire_.empty();
      bool input = what.input && wire_.size() < kMostWaiting;
      short events = (input ? POLLIN : 0) | (output && !apart ? POLLOUT : 0);
      int lineIndex = -1;
      int outIndex = -1;
      if (fd_ >= 0) {
        lineIndex = static_cast<int>(count);
        fds[count++] = {fd_, events, 0};  // hang-ups are reported whatever is asked for
        if (apart) {
          outIndex = static_cast<int>(count);
          fds[count++] = {outFd_, static_cast<short>(output ? POLLOUT : 0), 0};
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
    if (inherited_) {  // shared with the BBS and the transfer program: kept open
      FlushWire();  // what does not go now would come amid the transfer program's bytes
      wire_.clear();
      inherited_ = telnetOn_ = false;
      fd_ = outFd_ = -1;
      return;
    }
    CloseHeld(fd_, modemLines_);
    fd_ = outFd_ = -1;
  }

 private:
  Clock& clock_;  // the Wait's time-out

  ErrorNumber ClaimInherited(const InheritedConnection& connection) {
    // Standard input and output are taken as they are (a pipe pair too); a descriptor named
    // by its number must be one that can carry a caller.
    if (!connection.standardIo && !SocketOrTerminal(connection.input)) {
      return kDeviceUnavailable;
    }
    inherited_ = true;
    fd_ = connection.input;
    outFd_ = connection.output;
    socket_ = IsSocket(fd_);
    outSocket_ = IsSocket(outFd_);
    telnetOn_ = connection.telnet;
    if (telnetOn_ && (!telnet_ || telnetInput_ != fd_)) {
      telnet_.emplace();
      telnet_->TakeCrLfAsOneKey();
      telnetInput_ = fd_;
      wire_ = telnet_->Start();
      FlushWire();
    }
    return kNoError;
  }

  ErrorNumber ConfigureInherited() {
    struct termios mode;
    bool terminal = tcgetattr(fd_, &mode) == 0;
    if (terminal && foundModeFd_ < 0) {
      foundModeFd_ = fd_;
      foundMode_ = mode;
    }
    if (terminal) {
      cfmakeraw(&mode);
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
      tcsetattr(fd_, TCSANOW, &mode);
    }
    return kNoError;
  }

  // Drops what has arrived, as a receiver's flush does; on a Telnet connection through the
  // layer, so that the client's answers and requests among it still count.
  void DropInheritedInput() {
    if (!telnetOn_ && isatty(fd_) == 1) {
      tcflush(fd_, TCIFLUSH);
      return;
    }
    unsigned char buffer[4096];
    std::vector<ReceivedByte> dropped;
    do {
      dropped.clear();
      ReceiveInherited(buffer, sizeof buffer, sizeof buffer, &dropped);
    } while (!dropped.empty());
  }

  // Takes what the connection holds, up to `most` data bytes, as long as what waits to go
  // out to it leaves room for the answers.
  void ReceiveInherited(unsigned char* buffer, size_t size, size_t most,
                        std::vector<ReceivedByte>* bytes) {
    FlushWire();
    std::string data;
    for (size_t taken = 0; !hungUp_ && taken < most && wire_.size() < kMostWaiting;) {
      size_t room = std::min({size, most - taken, kMostWaiting - wire_.size()});
      ssize_t n = ReadNow(fd_, socket_, buffer, room);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        hungUp_ = true;
        break;
      }
      std::string_view wire(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
      data.clear();
      if (telnetOn_) {
        telnet_->Receive(wire, &data, &wire_);
      } else {
        data = wire;
      }
      for (char c : data) bytes->push_back(ReceivedByte{static_cast<unsigned char>(c), false});
      taken += data.size();
    }
    FlushWire();
  }

  // Takes leading bytes of `bytes` for the connection; none while Telnet's encoding of
  // earlier ones still waits.
  size_t SendInherited(std::string_view bytes) {
    FlushWire();
    if (!wire_.empty() || hungUp_) return 0;
    if (!telnetOn_) {
      ssize_t n = WriteNow(outFd_, outSocket_, bytes);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) hungUp_ = true;
      return 0;
    }
    // A CR goes out with the LF after it, so that the encoding sees the pair.
    size_t count = std::min(bytes.size(), kTelnetPiece);
    if (count < bytes.size() && bytes[count - 1] == '\r') ++count;
    wire_ = telnet_->Send(bytes.substr(0, count));
    FlushWire();
    return count;
  }

  // Writes what waits for the connection as far as it takes it now.
  void FlushWire() {
    while (!wire_.empty() && !hungUp_) {
      ssize_t n = WriteNow(outFd_, outSocket_, wire_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        hungUp_ = true;
        wire_.clear();
        return;
      }
      wire_.erase(0, static_cast<size_t>(n));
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
  void KeepName(const std::string& device, int fd) {
    if (nameKept_ == device) return;
    if (nameFd_ >= 0) close(nameFd_);
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    nameFd_ = open(self.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    nameKept_ = device;
  }
  std::string nameKept_;  // the device whose name nameFd_ keeps
  int nameFd_ = -1;

  int fd_ = -1;     // the device, or the inherited connection's input
  int outFd_ = -1;  // the device, or the inherited connection's output
  bool inherited_ = false;
  bool socket_ = false, outSocket_ = false;  // fd_, outFd_ are sockets
  bool telnetOn_ = false;                    // Telnet is spoken on the claimed connection
  std::optional<TelnetLayer> telnet_;        // the Telnet connection claimed in this program
  int telnetInput_ = -1;                     // its input descriptor
  std::string wire_;                         // bytes for the connection it has not taken yet
  bool hungUp_ = false;
  bool modemLines_ = false;  // the claimed device has modem lines
  struct termios mode_ = {};  // the claimed device's mode, as read or last asked for
  bool modeRead_ = false;     // mode_ is as read from the device, not only asked for
  bool countsKept_ = false;  // the claimed device keeps loss counts (TIOCGICOUNT)
  // The inherited terminal set raw in this program and its mode as first found; -1: none.
  int foundModeFd_ = -1;
  struct termios foundMode_ = {};
  MarkedInput marked_;
  LossCounts losses_;  // as last seen
};

}  // namespace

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

std::unique_ptr<SerialPort> MakePosixSerialPort(Clock& clock) {
  return std::make_unique<PosixSerialPortImpl>(clock);
}

}  // namespace tarvolin

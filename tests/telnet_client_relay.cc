/*
 * Runs a poll loop on a thread of its own that carries bytes between a Telnet connection and a
 * local socket pair. Bytes from the connection pass through Receive, which strips Telnet and makes
 * the answers; bytes from the pair pass through Send, which adds it. The options Receive agrees to
 * decide how both treat a CR from then on. Only that thread uses this state once it runs, so there
 * is no lock, and the destructor joins it before closing descriptors.
 */
#include "tests/telnet_client_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace tarvolin::testing {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                        kSb = 250, kSe = 240;
constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
// Once this much waits for one side, the other is not read, so a slow reader holds its sender
// back. The check comes before a read, which may overshoot it.
constexpr size_t kMostPending = 64 * 1024;

// state_ starts at 0, so kData must stay first. The state outlives a call of Receive, so a command
// split between two reads resumes correctly.
enum Reading { kData, kCommand, kOption, kSub, kSubCommand, kAfterCr };

// Run writes without checking for POLLOUT first; on a blocking descriptor a full peer would hold
// the thread there and the stop byte would go unseen.
void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string Answer(unsigned char verb, unsigned char option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// Reads what `fd` has, `most` bytes at the most, into *to; false at its end or on an error.
bool ReadInto(int fd, size_t most, std::string* to) {
  char buffer[16384];
  ssize_t n = read(fd, buffer, std::min(most, sizeof buffer));
  if (n > 0) to->append(buffer, static_cast<size_t>(n));
  return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

// Writes what it can of *from to `fd`; false on an error.
bool WriteFrom(int fd, std::string* from) {
  ssize_t n = write(fd, from->data(), from->size());
  if (n > 0) from->erase(0, static_cast<size_t>(n));
  return n >= 0 || errno == EAGAIN || errno == EINTR;
}

}  // namespace

TelnetClientRelay::TelnetClientRelay(int client, bool acceptBinary, size_t mostEachWay)
    : client_(client), acceptBinary_(acceptBinary), mostEachWay_(mostEachWay) {
  int pair[2];
  if (pipe2(stopPipe_, O_CLOEXEC) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("no pipe");
  }
  line_ = pair[0];
  programFd_ = pair[1];
  NonBlocking(client_);
  NonBlocking(line_);
  thread_ = std::thread([this] { Run(); });
}

TelnetClientRelay::~TelnetClientRelay() {
  char stop = 0;
  if (write(stopPipe_[1], &stop, 1) != 1) {
  }
  thread_.join();
  close(stopPipe_[0]);
  close(stopPipe_[1]);
  close(line_);
  close(programFd_);
}

void TelnetClientRelay::Receive(const std::string& wire, std::string* data, std::string* reply) {
  for (char c : wire) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (state_) {
      case kAfterCr:
        state_ = kData;
        if (byte == 0) continue;  // CR NUL: the CR alone
        [[fallthrough]];
      case kData:
        if (byte == kIac) {
          state_ = kCommand;
        } else {
          data->push_back(c);
          if (byte == '\r' && !theyWill_[kBinary]) state_ = kAfterCr;
        }
        break;
      case kCommand:
        if (byte == kIac) {
          data->push_back(c);
          state_ = kData;
        } else if (byte >= kWill) {
          verb_ = byte;
          state_ = kOption;
        } else {
          state_ = byte == kSb ? kSub : kData;
        }
        break;
      case kOption: {
        state_ = kData;
        bool supported = byte == kSuppressGoAhead || (byte == kBinary && acceptBinary_);
        // An answer goes out only when a request would change the table or is refused; answering a
        // confirmation could make the two sides reply to each other forever. With acceptBinary_
        // false, WILL BINARY (255 251 0) gets DONT (255 254 0) and theyWill_[0] stays false.
        if (verb_ == kWill && !theyWill_[byte]) {
          bool agree = supported || byte == kEcho;
          theyWill_[byte] = agree;
          *reply += Answer(agree ? kDo : kDont, byte);
        } else if (verb_ == kWont && theyWill_[byte]) {
          theyWill_[byte] = false;
          *reply += Answer(kDont, byte);
        } else if (verb_ == kDo && !weWill_[byte]) {
          weWill_[byte] = supported;
          *reply += Answer(supported ? kWill : kWont, byte);
        } else if (verb_ == kDont && weWill_[byte]) {
          weWill_[byte] = false;
          *reply += Answer(kWont, byte);
        }
        break;
      }
      case kSub:
        if (byte == kIac) state_ = kSubCommand;
        break;
      case kSubCommand:
        state_ = byte == kSe ? kData : kSub;
        break;
    }
  }
}

// Without BINARY, data goes as RFC 854 has it: a CR followed by LF as CR LF, any other CR
// (one at the end of what lrzsz wrote included) as CR NUL.
std::string TelnetClientRelay::Send(const std::string& data) const {
  std::string wire;
  for (size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    wire.push_back(c);
    if (static_cast<unsigned char>(c) == kIac) wire.push_back(c);
    // Without BINARY, "a\r" goes out as a, CR, NUL, while "\r\n" stays two bytes. With BINARY in
    // force the CR goes alone.
    if (c == '\r' && !weWill_[kBinary] && (i + 1 == data.size() || data[i + 1] != '\n')) {
      wire.push_back('\0');
    }
  }
  return wire;
}

void TelnetClientRelay::Run() {
  std::string toLine, toNet;
  bool netOpen = true, lineOpen = true;
  // Counts raw bytes, Telnet's own included on the connection's side. With a limit of 20000, one
  // read may take 16384 bytes, later ones the remaining 3616, then POLLIN is no longer asked for.
  size_t netLeft = mostEachWay_, lineLeft = mostEachWay_;  // what may still be read of each
  for (;;) {
    struct pollfd fds[3] = {{stopPipe_[0], POLLIN, 0}, {client_, 0, 0}, {line_, 0, 0}};
    if (netOpen && netLeft > 0 && toLine.size() < kMostPending) fds[1].events |= POLLIN;
    if (netOpen && !toNet.empty()) fds[1].events |= POLLOUT;
    if (lineOpen && lineLeft > 0 && toNet.size() < kMostPending) fds[2].events |= POLLIN;
    if (lineOpen && !toLine.empty()) fds[2].events |= POLLOUT;
    poll(fds, 3, -1);
    if (fds[0].revents) return;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      std::string wire;
      if (netLeft > 0) netOpen = ReadInto(client_, netLeft, &wire) && netOpen;
      netLeft -= wire.size();
      // poll reports a hang-up even when no events were asked for, so this still notices the end
      // after netLeft has reached 0.
      if (wire.empty() && fds[1].revents & (POLLHUP | POLLERR)) netOpen = false;
      std::string reply;
      Receive(wire, &toLine, &reply);
      toNet += reply;
    }
    if (fds[2].revents & (POLLIN | POLLHUP)) {
      std::string data;
      // lrzsz has ended (once nothing more is read of it, only its hang-up comes here)
      if (lineLeft == 0 || !ReadInto(line_, lineLeft, &data)) lineOpen = false;
      lineLeft -= data.size();
      toNet += Send(data);
    }
    if (netOpen && !toNet.empty() && !WriteFrom(client_, &toNet)) netOpen = false;
    // Data that can no longer be delivered is dropped; left in place, it could reach kMostPending
    // and stop the reading of the connection.
    if (lineOpen && !toLine.empty() && !WriteFrom(line_, &toLine)) toLine.clear();
    if (!netOpen) toNet.clear();
  }
}

}  // namespace tarvolin::testing

/*
 * Plays a Telnet client on a connected socket. WaitFor and ReadQuiet pull bytes through ReadSome
 * into Take, which separates data from commands and hands option verbs to Answer, which may write
 * a reply. Nothing reads in the background, so the server's requests stay unanswered until a test
 * calls one of those two. The BINARY flags that Answer sets change how Take and Type treat CR.
 */
#include "tests/telnet_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {
namespace {

enum : unsigned char {
  kSe = 240, kNop = 241, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kIac = 255
};
constexpr unsigned char kBinaryOption = 0, kEchoOption = 1, kSgaOption = 3, kTtype = 24,
                        kNaws = 31;

std::string VerbName(unsigned char verb) {
  switch (verb) {
    case kWill: return "WILL";
    case kWont: return "WONT";
    case kDo: return "DO";
    case kDont: return "DONT";
  }
  return "?";
}

}  // namespace

TelnetPeer::TelnetPeer(int fd, Habits habits) : fd_(fd), habits_(habits) {
  if (habits_.opensWithRequests) {
    std::string wire;
    // Each request is noted in asked_, so that the server's DO 24, DO 31 or WILL 3 is later taken
    // as an answer and gets no reply.
    for (auto [verb, option] : {std::pair{kWill, kTtype}, {kWill, kNaws}, {kDo, kSgaOption}}) {
      asked_.push_back({verb, option});
      wire += {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
    }
    SendRaw(wire);
  }
}

TelnetPeer::~TelnetPeer() { HangUp(); }

void TelnetPeer::HangUp() {
  if (fd_ >= 0) close(fd_);
  // The destructor calls HangUp again; -1 keeps it from closing a descriptor number that has since
  // been reused.
  fd_ = -1;
}

void TelnetPeer::SendRaw(const std::string& wire) {
  for (size_t sent = 0; sent < wire.size();) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE would
    // end the test process.
    ssize_t n = send(fd_, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void TelnetPeer::Type(const std::string& keys) {
  std::string wire;
  for (char c : keys) {
    wire += c;
    if (static_cast<unsigned char>(c) == kIac) wire += c;
    if (c == '\r' && !clientBinary_) wire += '\0';
  }
  SendRaw(wire);
}

bool TelnetPeer::ReadSome(int timeoutMs) {
  if (fd_ < 0 || closed_) return false;
  struct pollfd poller = {fd_, POLLIN, 0};
  // A negative timeout would make poll wait forever, hence the clamp to 0.
  if (poll(&poller, 1, std::max(timeoutMs, 0)) <= 0) return false;
  unsigned char buffer[4096];
  ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  for (ssize_t i = 0; i < n; ++i) Take(buffer[i]);
  return true;
}

// Searches everything received so far, so text that came before the call matches at once. With
// `wanted` empty the result is true, at the deadline or as soon as the connection closes.
bool TelnetPeer::WaitFor(const std::string& wanted, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  for (;;) {
    if (!wanted.empty() && data_.find(wanted) != std::string::npos) return true;
    long long left = deadline - NowMs();
    if (left <= 0) return wanted.empty();
    ReadSome(static_cast<int>(std::min(left, 50LL)));
    if (closed_ && (wanted.empty() || data_.find(wanted) == std::string::npos)) {
      return wanted.empty();
    }
  }
}

void TelnetPeer::ReadQuiet(int quietMs, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  while (NowMs() < deadline && ReadSome(quietMs)) {
  }
}

// One byte from the server, by the rules a client follows.
void TelnetPeer::Take(unsigned char byte) {
  switch (state_) {
    case 0:
      if (byte == kIac) {
        state_ = 1;
      } else if (afterCr_ && byte == 0) {
        afterCr_ = false;  // CR NUL from a server not in BINARY: the NUL is no data
      } else {
        afterCr_ = byte == '\r' && !serverBinary_;
        data_ += static_cast<char>(byte);
      }
      return;
    case 1:
      state_ = 0;
      if (byte == kIac) {
        afterCr_ = false;
        data_ += static_cast<char>(byte);
      } else if (byte >= kWill) {
        verb_ = byte;
        state_ = 2;
      } else if (byte == kSb) {
        state_ = 3;
        commands_.push_back("SB");
      } else {
        commands_.push_back(byte == kNop ? "NOP" : "CMD " + std::to_string(byte));
      }
      return;
    case 2:
      state_ = 0;
      commands_.push_back(VerbName(verb_) + " " + std::to_string(byte));
      Answer(verb_, byte);
      return;
    case 3:
      if (byte == kIac) state_ = 4;
      return;
    case 4:
      // Only IAC SE ends the subnegotiation; a doubled FFh inside it returns to state 3. Its
      // contents are discarded.
      state_ = byte == kSe ? 0 : 3;
      return;
  }
}

// A request is answered once; an answer to one of our own requests, or a request for what is
// already in force, is not.
void TelnetPeer::Answer(unsigned char verb, unsigned char option) {
  bool serverSide = verb == kWill || verb == kWont;  // about the server's option
  bool enable = verb == kWill || verb == kDo;
  // WILL or WONT from the server can only answer our DO, and DO or DONT only our WILL.
  unsigned char ourRequest = serverSide ? kDo : kWill;
  auto asked = std::find(asked_.begin(), asked_.end(), std::pair{ourRequest, option});
  bool& on = serverSide ? serverOn_[option] : clientOn_[option];
  if (asked != asked_.end()) {
    asked_.erase(asked);
    on = enable;
  } else if (on != enable) {
    bool wanted = option == kSgaOption || (option == kEchoOption && serverSide) ||
                  (option == kBinaryOption && habits_.agreesToBinary) ||
                  (!serverSide && habits_.opensWithRequests &&
                   (option == kTtype || option == kNaws));
    // Turning an option off is always accepted. WILL 1 gets DO 1; DO 0 without agreesToBinary gets
    // WONT 0 and leaves the option off, so a repeated request is refused again.
    bool agree = !enable || wanted;
    unsigned char answer = serverSide ? (agree == enable ? kDo : kDont)
                                      : (agree == enable ? kWill : kWont);
    if (agree) on = enable;
    SendRaw({static_cast<char>(kIac), static_cast<char>(answer), static_cast<char>(option)});
  }
  serverBinary_ = serverOn_[kBinaryOption];
  clientBinary_ = clientOn_[kBinaryOption];
}

}  // namespace tarvolin::testing

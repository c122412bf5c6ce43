// The Telnet protocol on one connection: option negotiation, IAC escaping and the CR rules.
// Portable (no OS calls); used by the door's caller line (platform/posix) and by the adapter's
// relay.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvolin {

// The environment variable through which a program hands the Telnet state of the caller's
// connection (TelnetLayer::Saved) to the program it starts on it.
inline constexpr char kTelnetStateVariable[] = "TARVOLIN_TELNET_STATE";

// Which options are in force on one Telnet connection, as seen from our end (the door or the
// adapter is the server). "we" = we WILL (option in force toward the client); "they" = the
// client WILL (in force from the client).
struct TelnetOptions {
  bool weEcho = false, weSuppressGoAhead = false, theySuppressGoAhead = false;
  bool weBinary = false, theyBinary = false;
};

// One Telnet connection's state: the options agreed so far, the half-read command or CR that a
// read may end inside, and what must be answered. Never loops: an answer is never answered.
class TelnetLayer {
 public:
  // The requests a door opens a connection with (IAC WILL ECHO, IAC WILL SGA, IAC DO SGA,
  // IAC WILL BINARY, IAC DO BINARY), noted as asked so that the client's answers are taken as
  // answers. Each is in force from here on until the client refuses it (DONT/WONT), now or
  // later: a BBS has mostly agreed them before the door starts, and a client that already has
  // an option in force does not answer a request for it. Called once per connection; a
  // restored layer never calls it again.
  std::string Start();
  // Undoes Telnet on `wire` (bytes from the connection, split anywhere): appends the caller's
  // data bytes to *data (IAC IAC as one FFh; commands and subnegotiations consumed; while the
  // client is not in BINARY, CR NUL as CR and CR LF as it is, or as one CR once
  // TakeCrLfAsOneKey was called) and the answers to send back to *reply.
  void Receive(std::string_view wire, std::string* data, std::string* reply);
  // From now on a CR LF from a client not in BINARY is taken as one CR: the Enter key of a
  // caller at the menu. Inside a transfer the LF is data and stays. Not part of Saved.
  void TakeCrLfAsOneKey() { crLfIsOneKey_ = true; }
  // Applies Telnet to `data` for the connection: every FFh doubled; while we are not in
  // BINARY, a CR not followed by LF in `data` goes out as CR NUL.
  std::string Send(std::string_view data) const;
  const TelnetOptions& options() const { return options_; }
  // The state as one line of printable ASCII, to hand to a program started on the same
  // connection (the adapter) through the environment variable TARVOLIN_TELNET_STATE, and back.
  // Restore gives nullopt for a text that is not such a state.
  std::string Saved() const;
  static std::optional<TelnetLayer> Restore(std::string_view saved);

 private:
  // Where the reader stands between two bytes of the wire.
  enum class Reading : char {
    kData = 'd',            // plain data
    kCommand = 'c',         // after IAC
    kWill = 'W',            // after IAC WILL, the option byte next
    kWont = 'X',            // after IAC WONT
    kDo = 'D',              // after IAC DO
    kDont = 'N',            // after IAC DONT
    kSubnegotiation = 's',  // inside IAC SB ... IAC SE
    kSubnegotiationCommand = 't',  // after IAC inside a subnegotiation
  };
  void Command(unsigned char command, std::string* data);
  void Negotiate(Reading verb, unsigned char option, std::string* reply);

  TelnetOptions options_;
  // Per entry of the option table (telnet.cc): our request for it is out and unanswered (the
  // option is in force meanwhile).
  bool asked_[5] = {};
  Reading reading_ = Reading::kData;
  // The last data byte was a CR from a client not in BINARY: a NUL (or, as one key, an LF)
  // next belongs to it.
  bool afterCr_ = false;
  bool crLfIsOneKey_ = false;
};

}  // namespace tarvolin

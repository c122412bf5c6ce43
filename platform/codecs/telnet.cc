#include "platform/codecs/telnet.h"

#include <algorithm>
#include <cstddef>

namespace tarvolin {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr unsigned char kSb = 250, kSe = 240;
constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
constexpr char kCr = '\r', kLf = '\n';

// The options this end takes part in, each on one side: `ours` for an option in force toward the
// client (asked for with WILL, answered with DO/DONT), else one in force from the client. Every
// other option, on either side, is refused.
struct SupportedOption {
  unsigned char code;
  bool ours;
  bool TelnetOptions::*inForce;
};
constexpr SupportedOption kSupported[] = {
    {kEcho, true, &TelnetOptions::weEcho},
    {kSuppressGoAhead, true, &TelnetOptions::weSuppressGoAhead},
    {kSuppressGoAhead, false, &TelnetOptions::theySuppressGoAhead},
    {kBinary, true, &TelnetOptions::weBinary},
    {kBinary, false, &TelnetOptions::theyBinary},
};
static_assert(std::size(kSupported) == 5, "TelnetLayer::asked_ has one entry per option");

void Put(std::string* out, unsigned char verb, unsigned char option) {
  out->push_back(static_cast<char>(kIac));
  out->push_back(static_cast<char>(verb));
  out->push_back(static_cast<char>(option));
}

// The first FFh at or after `from` in `bytes`, or with `crToo` the first FFh or CR: the end of a
// run of bytes that pass unchanged; bytes.size() when there is none.
std::size_t RunEnd(std::string_view bytes, std::size_t from, bool crToo) {
  if (!crToo) return std::min(bytes.find(static_cast<char>(kIac), from), bytes.size());
  while (from < bytes.size() && bytes[from] != static_cast<char>(kIac) && bytes[from] != kCr) {
    ++from;
  }
  return from;
}

// The saved text: a tag, then per supported option 'y' (in force), 'a' (asked, no answer yet,
// in force meanwhile) or 'n', then the reader's place and whether a CR was the last data byte.
constexpr std::string_view kSavedTag = "telnet2:";

}  // namespace

std::string TelnetLayer::Start() {
  std::string requests;
  for (std::size_t i = 0; i < std::size(kSupported); ++i) {
    bool& inForce = options_.*kSupported[i].inForce;
    if (inForce) continue;
    asked_[i] = inForce = true;
    Put(&requests, kSupported[i].ours ? kWill : kDo, kSupported[i].code);
  }
  return requests;
}

void TelnetLayer::Receive(std::string_view wire, std::string* data, std::string* reply) {
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (reading_ == Reading::kData && !afterCr_) {
      // Plain data passes in runs up to the next IAC (or, from a client not in BINARY, CR).
      std::size_t end = RunEnd(wire, i, !options_.theyBinary);
      data->append(wire.substr(i, end - i));
      i = end;
      if (i == wire.size()) break;
    }
    char byte = wire[i];
    auto c = static_cast<unsigned char>(byte);
    switch (reading_) {
      case Reading::kData:
        if (c == kIac) {
          reading_ = Reading::kCommand;
        } else if (afterCr_ && (byte == '\0' || (byte == kLf && crLfIsOneKey_))) {
          afterCr_ = false;
        } else {
          afterCr_ = byte == kCr && !options_.theyBinary;
          data->push_back(byte);
        }
        break;
      case Reading::kCommand:
        Command(c, data);
        break;
      case Reading::kWill:
      case Reading::kWont:
      case Reading::kDo:
      case Reading::kDont:
        Negotiate(reading_, c, reply);
        reading_ = Reading::kData;
        break;
      case Reading::kSubnegotiation:
        if (c == kIac) reading_ = Reading::kSubnegotiationCommand;
        break;
      case Reading::kSubnegotiationCommand:
        // IAC IAC is a data byte of the subnegotiation and IAC SE its end; any other command
        // means the client never ended it: the subnegotiation is over and the command counts.
        if (c == kIac) {
          reading_ = Reading::kSubnegotiation;
        } else if (c == kSe) {
          reading_ = Reading::kData;
        } else {
          Command(c, data);
        }
        break;
    }
  }
}

// The byte after an IAC.
void TelnetLayer::Command(unsigned char command, std::string* data) {
  reading_ = Reading::kData;
  switch (command) {
    case kIac:
      afterCr_ = false;
      data->push_back(static_cast<char>(kIac));
      break;
    case kWill: reading_ = Reading::kWill; break;
    case kWont: reading_ = Reading::kWont; break;
    case kDo: reading_ = Reading::kDo; break;
    case kDont: reading_ = Reading::kDont; break;
    case kSb: reading_ = Reading::kSubnegotiation; break;
    default: break;  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE: nothing for the door
  }
}

// One request or answer from the client. A request to enable is agreed to for a supported
// option and refused for the rest; a request to disable is always agreed to; a verb on an
// option our request for is unanswered (agreement or refusal), or one for a state already in
// force, is an answer and gets none.
void TelnetLayer::Negotiate(Reading verb, unsigned char option, std::string* reply) {
  bool ours = verb == Reading::kDo || verb == Reading::kDont;
  bool enable = verb == Reading::kWill || verb == Reading::kDo;
  for (std::size_t i = 0; i < std::size(kSupported); ++i) {
    if (kSupported[i].code != option || kSupported[i].ours != ours) continue;
    bool& inForce = options_.*kSupported[i].inForce;
    bool wasAsked = asked_[i];
    asked_[i] = false;
    if (inForce == enable || wasAsked) {
      inForce = enable;
      return;
    }
    inForce = enable;
    Put(reply, ours ? (enable ? kWill : kWont) : (enable ? kDo : kDont), option);
    return;
  }
  if (enable) Put(reply, ours ? kWont : kDont, option);
}

std::string TelnetLayer::Send(std::string_view data) const {
  std::string wire;
  wire.reserve(data.size() + data.size() / 8);
  for (std::size_t i = 0; i < data.size(); ++i) {
    // What needs no escape goes in runs up to the next FFh (or, out of BINARY, CR).
    std::size_t end = RunEnd(data, i, !options_.weBinary);
    wire.append(data.substr(i, end - i));
    i = end;
    if (i == data.size()) break;
    char byte = data[i];
    wire.push_back(byte);
    if (static_cast<unsigned char>(byte) == kIac) {
      wire.push_back(byte);
    } else if (i + 1 == data.size() || data[i + 1] != kLf) {  // a CR out of BINARY
      wire.push_back('\0');
    }
  }
  return wire;
}

std::string TelnetLayer::Saved() const {
  std::string saved(kSavedTag);
  for (std::size_t i = 0; i < std::size(kSupported); ++i) {
    saved.push_back(asked_[i] ? 'a' : options_.*kSupported[i].inForce ? 'y' : 'n');
  }
  saved.push_back(static_cast<char>(reading_));
  saved.push_back(afterCr_ ? 'r' : '-');
  return saved;
}

std::optional<TelnetLayer> TelnetLayer::Restore(std::string_view saved) {
  if (!saved.starts_with(kSavedTag)) return std::nullopt;
  saved.remove_prefix(kSavedTag.size());
  if (saved.size() != std::size(kSupported) + 2) return std::nullopt;
  TelnetLayer layer;
  for (std::size_t i = 0; i < std::size(kSupported); ++i) {
    switch (saved[i]) {
      case 'y': layer.options_.*kSupported[i].inForce = true; break;
      case 'a': layer.asked_[i] = layer.options_.*kSupported[i].inForce = true; break;
      case 'n': break;
      default: return std::nullopt;
    }
  }
  char reading = saved[std::size(kSupported)];
  bool known = false;
  for (Reading r : {Reading::kData, Reading::kCommand, Reading::kWill, Reading::kWont,
                    Reading::kDo, Reading::kDont, Reading::kSubnegotiation,
                    Reading::kSubnegotiationCommand}) {
    if (reading == static_cast<char>(r)) {
      layer.reading_ = r;
      known = true;
    }
  }
  char cr = saved.back();
  if (!known || (cr != 'r' && cr != '-')) return std::nullopt;
  layer.afterCr_ = cr == 'r';
  return layer;
}

}  // namespace tarvolin

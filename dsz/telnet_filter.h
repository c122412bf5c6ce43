// The relay's filter for a caller on a Telnet connection: Telnet undone on what the caller
// sends and applied to what sz/rz send, in the state the door left the connection in, so that
// every byte value passes both ways (lrzsz escapes no FFh and knows no Telnet).
#pragma once

#include "platform/environment.h"
#include "platform/relay.h"
#include "platform/telnet.h"

namespace tarvolin {

class TelnetFilter : public RelayFilter {
 public:
  explicit TelnetFilter(const TelnetLayer& layer) : layer_(layer) {}
  // Undone: the caller's data to the program, the answers to requests back to the caller.
  void FromCaller(std::string_view wire, std::string* toProgram, std::string* toCaller) override;
  void FromProgram(std::string_view bytes, std::string* toCaller) override;
  // Telnet does nothing of its own in time.
  int64_t WakeAtMs() const override { return kNoWake; }
  void AtTime(int64_t, std::string*) override {}

 private:
  TelnetLayer layer_;
};

// The connection's state as the door handed it over in TARVOLIN_TELNET_STATE. When that is
// unset, or not such a state (told on standard error), a layer that has negotiated nothing:
// nothing is negotiated here, as the door has done that once for the connection.
TelnetLayer HandedOverTelnet(Environment& environment);

}  // namespace tarvolin

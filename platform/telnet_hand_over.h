// The hand-over of a Telnet connection to a program started on it: the caller line, as it
// lends the port to the transfer program, passes on what has been agreed on the connection
// (in TARVOLIN_TELNET_STATE, telnet.h), so that the program goes on with it instead of
// negotiating afresh.
#pragma once

#include <string>

namespace tarvolin {

class TelnetHandOver {
 public:
  virtual ~TelnetHandOver() = default;
  // The state of the Telnet connection this program has claimed (TelnetLayer::Saved), for a
  // program started on the same connection; empty when it has claimed none.
  virtual std::string TelnetState() = 0;
};

}  // namespace tarvolin

// The portable half of a relay between the caller's connection and a transfer program that
// runs on a socket pair of the adapter's own (Process::StartOnDevice with a connection and
// a relay). The platform moves the bytes; the filter decides what passes each way, so that
// everything done to the bytes (Telnet undone and applied, what is counted as moved) is
// portable and lives with the transfer.
#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

class RelayFilter {
 public:
  virtual ~RelayFilter() = default;
  // `wire` has come from the caller's connection (split anywhere). Appends to *toProgram what
  // the program is to read, and to *toCaller what goes back on the connection (such as the
  // answers to Telnet requests), both in order after what is already there.
  virtual void FromCaller(std::string_view wire, std::string* toProgram,
                          std::string* toCaller) = 0;
  // `bytes` have come from the program (split anywhere). Appends to *toCaller what goes out on
  // the connection for them.
  virtual void FromProgram(std::string_view bytes, std::string* toCaller) = 0;
};

}  // namespace tarvolin

/*
 * Passes both directions of the relay through one TelnetLayer; HandedOverTelnet makes such a layer
 * from the state the door left in the environment.
 */
#include "dsz/telnet_filter.h"

#include <optional>

#include "dsz/dsz_message.h"

namespace tarvolin {

void TelnetFilter::FromCaller(std::string_view wire, std::string* toProgram,
                              std::string* toCaller) {
  layer_.Receive(wire, toProgram, toCaller);
}

void TelnetFilter::FromProgram(std::string_view bytes, std::string* toCaller) {
  toCaller->append(layer_.Send(bytes));
}

TelnetLayer HandedOverTelnet(Environment& environment) {
  std::optional<std::string> saved = environment.Get(kTelnetStateVariable);
  // An unset variable is passed over in silence; one that cannot be restored is reported, and the
  // transfer goes on.
  if (!saved) return TelnetLayer();
  std::optional<TelnetLayer> layer = TelnetLayer::Restore(*saved);
  if (layer) return *layer;
  TellSysop("TARVOLIN_TELNET_STATE is not a Telnet state the door hands over; "
            "taking the connection as negotiated nothing");
  return TelnetLayer();
}

}  // namespace tarvolin

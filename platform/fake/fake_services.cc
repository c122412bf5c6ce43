/*
 * Gathers the member fakes into one Services record and gives them their starting values.
 */
#include "platform/fake/fake_services.h"

namespace tarvolin {

Services FakeServices::services() {
  // `serialPort` fills two places because it implements both SerialPort and TelnetHandOver.
  return Services{files,    terminal,   clock,      environment,        thisProcess,
                  programs, serialPort, serialPort, consoleBesideCaller};
}

FakeServices::FakeServices() {
  consoleBesideCaller.inputIsTerminal = false;
  programs.clock = &clock;
  environment.variables["TARVOLIN_LOG"] = "";
}

}  // namespace tarvolin

#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

Platform Bundle(FakeServices& fake) {
  Platform platform;
  platform.files = &fake.files;
  platform.terminal = &fake.terminal;
  platform.clock = &fake.clock;
  platform.environment = &fake.environment;
  platform.thisProcess = &fake.thisProcess;
  platform.programs = &fake.programs;
  platform.serialPort = &fake.serialPort;
  platform.telnetHandOver = &fake.serialPort;
  platform.consoleBesideCaller = &fake.consoleBesideCaller;
  return platform;
}

}  // namespace

Services FakeServices::services() {
  return Services{files,    terminal,   clock,      environment,        thisProcess,
                  programs, serialPort, serialPort, consoleBesideCaller};
}

FakeServices::FakeServices() : platform(Bundle(*this)), installed(platform) {
  consoleBesideCaller.inputIsTerminal = false;
  programs.clock = &clock;
  environment.variables["TARVOLIN_LOG"] = "";
}

}  // namespace tarvolin

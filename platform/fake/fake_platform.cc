/*
 * Points a Platform record at the member fakes and gives them their starting values.
 */
#include "platform/fake/fake_platform.h"

namespace tarvolin {
namespace {

Platform Bundle(FakePlatform& fake) {
  Platform platform;
  platform.files = &fake.files;
  platform.terminal = &fake.terminal;
  platform.clock = &fake.clock;
  platform.environment = &fake.environment;
  platform.thisProcess = &fake.thisProcess;
  platform.programs = &fake.programs;
  platform.serialPort = &fake.serialPort;
  platform.consoleBesideCaller = &fake.consoleBesideCaller;
  return platform;
}

}  // namespace

// Members are initialized in declared order, so the fakes exist before Bundle takes their
// addresses, and `platform` is filled before `installed` gets it.
FakePlatform::FakePlatform() : platform(Bundle(*this)), installed(platform) {
  consoleBesideCaller.inputIsTerminal = false;
  programs.clock = &clock;
  environment.variables["TARVOLIN_LOG"] = "";
}

}  // namespace tarvolin

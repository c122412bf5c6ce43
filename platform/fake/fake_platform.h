// In-memory stand-ins for the platform, for tests: they record what was done and can be told
// to fail. FakePlatform bundles one of each and installs them for its lifetime; its
// environment has the visit log off (TARVOLIN_LOG empty) unless a test turns it on.
#pragma once

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_environment.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_child_programs.h"
#include "platform/fake/fake_serial_port.h"
#include "platform/fake/fake_terminal.h"
#include "platform/fake/fake_this_process.h"
#include "platform/platform.h"

namespace tarvolin {

struct FakePlatform {
  FakePlatform();
  FakeClock clock;
  FakeFileSystem files;
  FakeTerminal terminal{clock};
  FakeEnvironment environment;
  FakeThisProcess thisProcess;
  FakeChildPrograms programs;
  FakeSerialPort serialPort{clock};
  FakeTerminal consoleBesideCaller{clock};  // the console when the caller is on stdio
  Platform platform;
  ScopedPlatform installed;
};

}  // namespace tarvolin

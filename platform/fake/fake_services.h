// In-memory stand-ins for the platform, for tests: they record what was done and can be told
// to fail. FakeServices is one of each, a value a test builds and hands in as services(); its
// environment has the visit log off (TARVOLIN_LOG empty) unless a test turns it on.
#pragma once

#include "platform/fake/fake_child_programs.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_environment.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_serial_port.h"
#include "platform/fake/fake_terminal.h"
#include "platform/fake/fake_this_process.h"
#include "platform/services.h"

namespace tarvolin {

struct FakeServices {
  FakeServices();
  FakeClock clock;
  FakeFileSystem files;
  FakeTerminal terminal{clock};
  FakeEnvironment environment;
  FakeThisProcess thisProcess;
  FakeChildPrograms programs;
  FakeSerialPort serialPort{clock};
  FakeTerminal consoleBesideCaller{clock};  // the console when the caller is on stdio
  // The fakes above as the record a program is handed.
  Services services();
};

}  // namespace tarvolin

// The services that stand for DOS, the BIOS and the UART, as a program is handed them: each
// program's main builds the real ones (PosixServices, platform/posix/posix.h) and a test the
// fakes (FakeServices, platform/fake/fake_services.h). Code above this layer takes the ones it
// uses as arguments: a single service by itself, or a small record where several travel
// together.
#pragma once

#include "platform/child_programs.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/serial_port.h"
#include "platform/telnet_hand_over.h"
#include "platform/terminal.h"
#include "platform/this_process.h"

namespace tarvolin {

// One of each; the services themselves belong to whoever built the record and outlive it.
struct Services {
  FileSystem& files;
  Terminal& terminal;  // the local console, on standard input and output
  Clock& clock;
  Environment& environment;
  ThisProcess& thisProcess;
  ChildPrograms& programs;
  SerialPort& serialPort;
  TelnetHandOver& telnetHandOver;  // the serial port's Telnet connection
  // The local console when standard input and output carry the caller (port_table.h): no
  // keyboard, and nothing of it reaches the caller.
  Terminal& consoleBesideCaller;
};

}  // namespace tarvolin

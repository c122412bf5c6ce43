// The platform: the services that stand for DOS, the BIOS and the UART. Code above this layer
// reaches them through Sys() or as the services passed in to it. Programs start with the real
// one (PosixServices in platform/posix/posix.h); tests install fakes with ScopedPlatform.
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

struct Platform {
  FileSystem* files = nullptr;
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  Environment* environment = nullptr;
  ThisProcess* thisProcess = nullptr;
  ChildPrograms* programs = nullptr;
  SerialPort* serialPort = nullptr;
  TelnetHandOver* telnetHandOver = nullptr;  // the serial port's Telnet connection
  // The local console when standard input and output carry the caller (port_table.h): no
  // keyboard, and nothing of it reaches the caller.
  Terminal* consoleBesideCaller = nullptr;
};

// The platform in use. Installing replaces it.
Platform& Sys();
void InstallPlatform(const Platform& platform);

// Installs a platform for the lifetime of the object and puts the previous one back after.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform previous_;
};

}  // namespace tarvolin

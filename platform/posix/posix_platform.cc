#include "platform/posix/posix.h"

namespace tarvolin {

void InstallPosixPlatform() {
  Platform platform;
  platform.files = &PosixFiles();
  platform.terminal = &PosixTerminal();
  platform.clock = &PosixClock();
  platform.environment = &PosixEnvironment();
  platform.process = &PosixProcess();
  platform.serialPort = &PosixSerialPort();
  InstallPlatform(platform);
}

}  // namespace tarvolin

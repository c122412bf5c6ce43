#include <signal.h>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

// A write past the file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default ends the
// program at once: files half written, nothing reported, exit code not 0. Caught by this
// handler, the signal does nothing and the write fails with EFBIG, which is 61 "Disk full" as
// on a disk with no room left. A caught signal is back at its default in a started program.
void LeaveFileSizeLimitToTheWrite(int) {}

void CatchFileSizeLimit() {
  struct sigaction action = {};
  action.sa_handler = LeaveFileSizeLimitToTheWrite;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

void InstallPosixPlatform() {
  CatchFileSizeLimit();
  Platform platform;
  platform.files = &PosixFiles();
  platform.terminal = &PosixTerminal();
  platform.clock = &PosixClock();
  platform.environment = &PosixEnvironment();
  platform.process = &PosixProcess();
  platform.serialPort = &PosixSerialPort();
  platform.consoleBesideCaller = &PosixConsoleBesideCaller();
  InstallPlatform(platform);
}

}  // namespace tarvolin

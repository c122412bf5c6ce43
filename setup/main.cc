// tarvoset: the set-up program. Run by the SysOp at the console, in the door's directory.
#include "platform/platform.h"
#include "setup/setup.h"

int main() {
  tarvolin::StartPosixProgram();
  tarvolin::InstallPosixPlatform();
  tarvolin::RunSetup();
}

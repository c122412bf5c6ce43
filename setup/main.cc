// tarvoset: the set-up program. Run by the SysOp at the console, in the door's directory.
#include "platform/posix/posix.h"
#include "setup/setup.h"

int main() {
  tarvolin::StartPosixProgram();
  tarvolin::PosixServices posix;
  return tarvolin::RunSetup(posix.services());
}

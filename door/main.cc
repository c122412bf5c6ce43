// tarvolin: the door. Started by the BBS, without arguments, in the directory of TARVOLIN.CFG.
#include "door/door.h"
#include "platform/posix/posix.h"

int main() {
  tarvolin::StartPosixProgram();
  tarvolin::PosixPlatform platform;  // installed while it lives
  return tarvolin::RunDoor();
}

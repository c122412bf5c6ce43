// tarvolin: the door. Started by the BBS, in the directory of TARVOLIN.CFG or with --config
// naming it (door_arguments.h).
#include <cstdio>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_arguments.h"
#include "platform/posix/posix.h"

int main(int argc, char** argv) {
  tarvolin::DoorArguments arguments =
      tarvolin::ReadDoorArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (arguments.usageError.empty() && (arguments.help || arguments.version)) {
    std::string text = arguments.help ? tarvolin::DoorHelpText()
                                      : std::string("tarvolin " TARVOLIN_VERSION "\n");
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  }
  tarvolin::StartPosixProgram();
  tarvolin::PosixServices posix;
  return tarvolin::RunDoor(arguments, posix.services());
}

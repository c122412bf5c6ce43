#include "door/door.h"

#include "common/console.h"
#include "common/door_config.h"
#include "common/program.h"

namespace tarvolin {
namespace {

void MainSequence() {
  ClearScreen();
  DoorConfig config = ReadDoorConfig();
  (void)config;
}

}  // namespace

void RunDoor() { RunProgram(Program::kDoor, MainSequence); }

}  // namespace tarvolin

/*
 * Waits for the menu's last bytes, then for the key wait, because a key typed between the two is
 * dropped.
 */
#include "bench/door_at_the_menu.h"

namespace tarvolin::testing {

std::unique_ptr<ChildProcess> StartDoorAtTheMenu(DoorNode& node, const ChildOptions& options) {
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  if (!node.caller.WaitFor("Q) Quit back to BBS\r\n\r", 5000) ||
      !WaitUntilInKeyWait(door->Pid(), 5000)) {
    return nullptr;
  }
  return door;
}

}  // namespace tarvolin::testing

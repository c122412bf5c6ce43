// The door: one caller's visit from start to hand-back.
#pragma once

namespace tarvolin {

// The door's main sequence, on the installed platform. Never returns: every ending exits.
[[noreturn]] void RunDoor();

}  // namespace tarvolin

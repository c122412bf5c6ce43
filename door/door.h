// The door: one caller's visit from start to hand-back.
#pragma once

namespace tarvolin {

// The door's main sequence, on the installed platform: the configuration header, the drop
// file, the player lookup, the local screen, the menu to the caller and the key wait, then
// the branch the caller chose. Never returns: every ending exits with code 0. SIGTERM and
// SIGHUP end it through its normal ending.
[[noreturn]] void RunDoor();

}  // namespace tarvolin

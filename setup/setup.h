// The set-up program: the SysOp's questions and answers that write TARVOLIN.CFG.
#pragma once

#include "platform/services.h"

namespace tarvolin {

// The largest player count the dialogue takes. The player counter is a single-precision
// number stepped by 1; from 16,777,216 on such a step no longer changes it, so a larger count
// would never end the player loop. Larger counts are answered with "Overflow".
constexpr float kLargestPlayerCount = 16777215.0f;

// The set-up dialogue on `services`: asks for the drop file's path, the game
// directory, the number of players and each player's user and race number, and puts the new
// TARVOLIN.CFG in place when the last player has been answered. Any earlier ending (a break,
// a failure) leaves the old TARVOLIN.CFG as it was. Returns the exit code, 0 after every
// ending.
int RunSetup(const Services& services);

}  // namespace tarvolin

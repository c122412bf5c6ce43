// The two transfers: the player's result file sent to the caller (D), the player's turn file
// received from the caller (U), each by DSZ on the caller's port.
#pragma once

#include "common/door_config.h"
#include "common/program.h"
#include "common/text.h"
#include "door/caller_line.h"
#include "door/drop_info.h"
#include "platform/services.h"

namespace tarvolin {

// The DSZ command lines, each value used exactly as held (the port, the speeds from the drop
// file, the game directory from the configuration, the race number from the player entry):
//   DSZ port <comPort> speed <portSpeed> ha on est 0 <modemSpeed> sz <dir>PLAYER<race>.RST
//   DSZ port <comPort> speed <portSpeed> ha on rz <dir>PLAYER<race>.TRN
// A file whose path holds a blank stands in double quotes.
Text DownloadCommand(const DropInfo& drop, const DoorConfig& config, const PlayerEntry& player);
Text UploadCommand(const DropInfo& drop, const DoorConfig& config, const PlayerEntry& player);

// Has DSZ send the result file; returns once DSZ has ended. The visit log gets the transfer's
// start and its end (the file's size, the seconds, the adapter's result). Raises what
// RunCommand raises.
void DownloadResultFile(const Services& services, Session& session, const DropInfo& drop,
                        const DoorConfig& config, const PlayerEntry& player, CallerLine& line);

// Sets the old turn file aside in the game directory (first putting back what an upload of a
// door that was killed left set aside), then has DSZ receive the new one, logged as a
// download is; returns once DSZ has ended. The old turn file is removed once a new one is in
// place, and put back otherwise (DSZ failed, the caller cancelled or hung up, an ending
// signal ended it, RunCommand raised). When there is no old turn file or it cannot be moved,
// the local line "<turn file> was not found.  Now ULing a NEW TRN file." is written and the
// upload goes on. Raises what RunCommand raises; the handling of the old turn file covers
// that file only, so a failing command is never retried.
void UploadTurnFile(const Services& services, Session& session, const DropInfo& drop,
                    const DoorConfig& config, const PlayerEntry& player, CallerLine& line);

}  // namespace tarvolin

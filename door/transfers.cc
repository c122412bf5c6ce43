#include "door/transfers.h"

#include "common/console.h"
#include "common/errors.h"
#include "common/dos_files.h"
#include "door/run_command.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

Text PlayerFile(const DoorConfig& config, const PlayerEntry& player, const char* extension) {
  return Join({config.gameDirectory, "PLAYER", player.raceNumber, extension});
}

}  // namespace

Text DownloadCommand(const DropInfo& drop, const DoorConfig& config, const PlayerEntry& player) {
  return Join({"DSZ port ", drop.comPort, " speed ", drop.portSpeed, " ha on est 0 ",
               drop.modemSpeed, " sz ", PlayerFile(config, player, ".RST")});
}

Text UploadCommand(const DropInfo& drop, const DoorConfig& config, const PlayerEntry& player) {
  return Join({"DSZ port ", drop.comPort, " speed ", drop.portSpeed, " ha on rz ",
               PlayerFile(config, player, ".TRN")});
}

void DownloadResultFile(const DropInfo& drop, const DoorConfig& config,
                        const PlayerEntry& player, CallerLine& line) {
  RunCommand(DownloadCommand(drop, config, player), line);
}

void UploadTurnFile(const DropInfo& drop, const DoorConfig& config, const PlayerEntry& player,
                    CallerLine& line) {
  Text turnFile = PlayerFile(config, player, ".TRN");
  try {
    RemoveFile(turnFile, *Sys().files, *Sys().environment);
  } catch (const RuntimeError&) {
    // One text, so that the message follows the path directly, however long the path.
    WriteLine({Join({turnFile, " was not found.  Now ULing a NEW TRN file."})});
  }
  RunCommand(UploadCommand(drop, config, player), line);
}

}  // namespace tarvolin

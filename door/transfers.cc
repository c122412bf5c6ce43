#include "door/transfers.h"

#include "common/console.h"
#include "common/errors.h"
#include "common/dos_files.h"
#include "door/run_command.h"

namespace tarvolin {
namespace {

Text PlayerFile(const Text& gameDirectory, const Text& raceNumber, const char* extension) {
  return Join({gameDirectory, "PLAYER", raceNumber, extension});
}

}  // namespace

Text DownloadCommand(const Text& comPort, const Text& portSpeed, const Text& modemSpeed,
                     const Text& gameDirectory, const Text& raceNumber) {
  return Join({"DSZ port ", comPort, " speed ", portSpeed, " ha on est 0 ", modemSpeed, " sz ",
               PlayerFile(gameDirectory, raceNumber, ".RST")});
}

Text UploadCommand(const Text& comPort, const Text& portSpeed, const Text& gameDirectory,
                   const Text& raceNumber) {
  return Join({"DSZ port ", comPort, " speed ", portSpeed, " ha on rz ",
               PlayerFile(gameDirectory, raceNumber, ".TRN")});
}

void DownloadResultFile(const Text& comPort, const Text& portSpeed, const Text& modemSpeed,
                        const Text& gameDirectory, const Text& raceNumber, CallerLine& line) {
  RunCommand(DownloadCommand(comPort, portSpeed, modemSpeed, gameDirectory, raceNumber), line);
}

void UploadTurnFile(const Text& comPort, const Text& portSpeed, const Text& gameDirectory,
                    const Text& raceNumber, CallerLine& line) {
  Text turnFile = PlayerFile(gameDirectory, raceNumber, ".TRN");
  try {
    RemoveFile(turnFile);
  } catch (const RuntimeError&) {
    // One text, so that the message follows the path directly, however long the path.
    WriteLine({Join({turnFile, " was not found.  Now ULing a NEW TRN file."})});
  }
  RunCommand(UploadCommand(comPort, portSpeed, gameDirectory, raceNumber), line);
}

}  // namespace tarvolin

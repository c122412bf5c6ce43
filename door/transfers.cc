#include "door/transfers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/dos_files.h"
#include "common/dsz_exit_codes.h"
#include "common/ending.h"
#include "common/errors.h"
#include "common/visit_log.h"
#include "door/kept_turn_file.h"
#include "door/run_command.h"

namespace tarvolin {
namespace {

Text PlayerFile(const DoorConfig& config, const PlayerEntry& player, const char* extension) {
  return Join({config.gameDirectory, "PLAYER", player.raceNumber, extension});
}

// The file as a word of a command line: in double quotes when it holds a blank (a game
// directory with blanks), so that the line is not split inside it. A DOS path never holds a
// double quote, so none can end the quoted word early.
Text CommandWord(const Text& file) {
  if (file.find(' ') == Text::npos) return file;
  return Join({"\"", file, "\""});
}

// The size of the file at `dosPath` in bytes; 0 when there is none or it cannot be found.
int64_t SizeOfFile(FileSystem& files, Environment& environment, const Text& dosPath) {
  try {
    return std::max<int64_t>(0, files.FileSize(HostPathOf(dosPath, files, environment)));
  } catch (const RuntimeError&) {
    return 0;
  }
}

// Runs the command of a transfer of `file` ("download" or "upload" its `direction`) with a
// line in the visit log as it starts and one as it ends: the file's size then, the seconds
// it took and the adapter's result. The end is logged before the line is taken back, and a
// transfer that the door's own ending signal or the caller's hang-up stopped then ends the
// door as that ending, logged as such on every kind of line.
void RunTransfer(const Services& services, Session& session, const Text& commandText,
                 const char* direction, const Text& file, CallerLine& line) {
  session.log.Add(std::string(direction) + " started " + Escaped(file));
  int64_t startMs = services.clock.NowMs();
  bool upload = std::string_view(direction) == "upload";
  auto logEnd = [&](std::optional<int> result) {
    int64_t seconds = (services.clock.NowMs() - startMs + 500) / 1000;
    int64_t size = SizeOfFile(services.files, services.environment, file);
    session.log.Add(std::string(direction) + " ended " + std::to_string(size) + " bytes " +
                    std::to_string(seconds) + " s " +
                    (result ? DszResultWord(*result, upload) : std::string("not-found")));
  };
  std::optional<int> exitCode = RunCommand(services, session, commandText, line, logEnd);
  line.EndIfAskedToEnd();
  if (exitCode == kDszLineClosed) EndProgram(EndingKind::kHangUp);
}

}  // namespace

Text DownloadCommand(const DropInfo& drop, const DoorConfig& config, const PlayerEntry& player) {
  return Join({"DSZ port ", drop.comPort, " speed ", drop.portSpeed, " ha on est 0 ",
               drop.modemSpeed, " sz ", CommandWord(PlayerFile(config, player, ".RST"))});
}

Text UploadCommand(const DropInfo& drop, const DoorConfig& config, const PlayerEntry& player) {
  return Join({"DSZ port ", drop.comPort, " speed ", drop.portSpeed, " ha on rz ",
               CommandWord(PlayerFile(config, player, ".TRN"))});
}

void DownloadResultFile(const Services& services, Session& session, const DropInfo& drop,
                        const DoorConfig& config, const PlayerEntry& player, CallerLine& line) {
  RunTransfer(services, session, DownloadCommand(drop, config, player), "download",
              PlayerFile(config, player, ".RST"), line);
}

void UploadTurnFile(const Services& services, Session& session, const DropInfo& drop,
                    const DoorConfig& config, const PlayerEntry& player, CallerLine& line) {
  Text turnFile = PlayerFile(config, player, ".TRN");
  FileSystem& files = services.files;
  KeptTurnFile kept;
  ErrorNumber aside = kFileNotFound;
  try {
    std::string hostTurnFile = HostPathOf(turnFile, files, services.environment);
    RecoverKeptTurnFiles(hostTurnFile, files);
    aside = SetTurnFileAside(hostTurnFile, files, &kept);
  } catch (const RuntimeError&) {
  }
  if (aside != kNoError) {
    // One text, so that the message follows the path directly, however long the path.
    session.console.WriteLine({Join({turnFile, " was not found.  Now ULing a NEW TRN file."})});
  }
  // The old turn file stays the player's until a new one has arrived, whatever ends the
  // upload.
  try {
    RunTransfer(services, session, UploadCommand(drop, config, player), "upload", turnFile, line);
  } catch (...) {
    SettleKeptTurnFile(kept, files);
    throw;
  }
  SettleKeptTurnFile(kept, files);
}

}  // namespace tarvolin

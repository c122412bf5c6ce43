// TARVOLIN.CFG, the file the set-up program writes and the door reads: one value per record,
// each record the value's bytes and CR LF. Record 1 is the drop file's path, record 2 the game
// directory, then a user number and a race number for each player, to the end of the file.
#pragma once

#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tarvolin {

// Opened by its bare name in the current directory, unless the door is told another path.
inline constexpr char kConfigFileName[] = "TARVOLIN.CFG";

struct DoorConfig {
  Text dropFilePath;
  Text gameDirectory;  // ends in "\" once ReadDoorConfig has returned it
};

struct PlayerEntry {
  Text userNumber;
  Text raceNumber;
};

// The text with "\" appended unless its last byte already is "\"; "" becomes "\".
Text EnsureTrailingBackslash(const Text& text);

// The first two records of TARVOLIN.CFG at `configFile` (a DOS or host path), the game
// directory made to end in "\". Raises the errors of opening (53 when the file is missing)
// and 62 when it has fewer than two records.
DoorConfig ReadDoorConfig(FileSystem& files, Environment& environment,
                          const Text& configFile = kConfigFileName);

// The first pair of records of TARVOLIN.CFG at `configFile`, from record 1 on, whose user
// number is `callerUserNumber` (same length, same bytes). The test comes before each read, so
// an empty caller number matches before anything is read. Raises 62 when the data ends first.
PlayerEntry FindPlayerEntry(FileSystem& files, Environment& environment,
                            const Text& callerUserNumber, const Text& configFile = kConfigFileName);

}  // namespace tarvolin

#include "common/door_config.h"

#include "common/text_input_file.h"

namespace tarvolin {

Text EnsureTrailingBackslash(const Text& text) {
  if (!text.empty() && text.back() == '\\') return text;
  return Join({text, "\\"});
}

DoorConfig ReadDoorConfig(FileSystem& files, Environment& environment, const Text& configFile) {
  TextInputFile file(files, environment);
  file.Open(configFile);
  DoorConfig config;
  config.dropFilePath = file.ReadItem();
  config.gameDirectory = file.ReadItem();
  file.Close();
  config.gameDirectory = EnsureTrailingBackslash(config.gameDirectory);
  return config;
}

PlayerEntry FindPlayerEntry(FileSystem& files, Environment& environment,
                            const Text& callerUserNumber, const Text& configFile) {
  TextInputFile file(files, environment);
  file.Open(configFile);
  PlayerEntry entry;
  // The test comes before each read, so an empty caller number matches before any. Only the
  // matching pair's values are kept: the others are compared or skipped in the buffer.
  if (!callerUserNumber.empty()) {
    while (!file.ReadItemEquals(callerUserNumber)) file.SkipItem();
    entry.userNumber = callerUserNumber;
    entry.raceNumber = file.ReadItem();
  }
  file.Close();
  return entry;
}

}  // namespace tarvolin

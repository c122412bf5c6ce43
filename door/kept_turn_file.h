// The player's old turn file, kept in the game directory while an upload runs, so that an
// upload that fails, is cancelled or is cut short leaves the player the turn they had.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tarvolin {

// Where the old turn file waits during the upload: the file `kept` inside `directory`, a
// private directory of the door's beside the turn file, held (`hold`) while the door runs.
// `directory` is empty when no old turn file was set aside.
struct KeptTurnFile {
  std::string turnFile;  // the host path the new turn file arrives at
  std::string directory;
  std::string kept;
  FileHandle hold = kNoFile;
};

// Puts back what earlier doors that were killed during an upload of `turnFile` left set aside:
// the old turn file goes back where there is none, and is dropped where a newer one has
// arrived since. What cannot be put back stays set aside for the next upload.
void RecoverKeptTurnFiles(const std::string& turnFile, FileSystem& files);

// Moves the turn file at `turnFile` aside into a new private directory beside it. kNoError
// with *kept filled when it was moved; 53 "File not found" when there is none (nothing is
// moved, and *kept names no directory); otherwise the error that stopped the move (75 for a
// directory of that name or one that may not be written, ...), and the file stays where it is.
ErrorNumber SetTurnFileAside(const std::string& turnFile, FileSystem& files, KeptTurnFile* kept);

// Once the upload has ended: where a new turn file has arrived, the old one is removed;
// otherwise it goes back in place. The private directory is removed unless the old turn file
// could not be put back (then the next upload's RecoverKeptTurnFiles does it). Does nothing
// when nothing was set aside.
void SettleKeptTurnFile(const KeptTurnFile& kept, FileSystem& files);

}  // namespace tarvolin

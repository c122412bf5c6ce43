#include "door/kept_turn_file.h"

namespace tarvolin {
namespace {

// The name the private directories beside `turnFile` begin with.
std::string KeptPrefix(const std::string& turnFile) { return turnFile + ".kept-"; }

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts the old turn file `kept` back at `turnFile` unless a newer one is there, then removes
// `directory`; leaves both where the old file cannot be moved back.
void PutBackOrDrop(const std::string& turnFile, const std::string& directory,
                   const std::string& kept, FileSystem& files) {
  if (files.Exists(kept) && !files.Exists(turnFile) &&
      files.RenameWithoutReplacing(kept, turnFile) != kNoError && !files.Exists(turnFile)) {
    return;  // nothing is dropped that is still the player's only turn
  }
  files.RemoveTree(directory);
}

}  // namespace

void RecoverKeptTurnFiles(const std::string& turnFile, FileSystem& files) {
  for (const HeldDirectory& abandoned : files.TakeOverAbandonedDirectories(KeptPrefix(turnFile))) {
    PutBackOrDrop(turnFile, abandoned.path, abandoned.path + "/" + NameOf(turnFile), files);
    files.Close(abandoned.hold);
  }
}

ErrorNumber SetTurnFileAside(const std::string& turnFile, FileSystem& files, KeptTurnFile* kept) {
  *kept = KeptTurnFile{turnFile, "", "", kNoFile};
  if (!files.Exists(turnFile)) return kFileNotFound;
  if (files.IsDirectory(turnFile)) return kPathFileAccessError;
  KeptTurnFile made{turnFile, "", "", kNoFile};
  if (ErrorNumber error = files.CreatePrivateDirectory(KeptPrefix(turnFile), &made.directory,
                                                       &made.hold)) {
    return error;
  }
  made.kept = made.directory + "/" + NameOf(turnFile);
  if (ErrorNumber error = files.Rename(turnFile, made.kept)) {
    files.RemoveTree(made.directory);
    files.Close(made.hold);
    return error;
  }
  *kept = made;
  return kNoError;
}

void SettleKeptTurnFile(const KeptTurnFile& kept, FileSystem& files) {
  if (kept.directory.empty()) return;
  PutBackOrDrop(kept.turnFile, kept.directory, kept.kept, files);
  files.Close(kept.hold);
}

}  // namespace tarvolin

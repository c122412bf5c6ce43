// The platform's file system for tests, in memory.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tarvolin {

// Files kept in memory by host path; directories are the given ones plus every parent of a
// file. `failNext` makes the next call of an operation fail with a run-time error number.
class FakeFileSystem : public FileSystem {
 public:
  enum Operation {
    kOpen, kRead, kWrite, kSync, kClose, kRemove, kRename, kCheckWritable, kCreateBeside,
    kCreatePrivateDirectory, kRemoveTree, kSetPlainPermissions, kSetTimesToNow, kAppendLine
  };

  std::map<std::string, std::string> files;  // host path -> bytes
  std::set<std::string> readOnly;            // host paths that may not be written or removed
  std::set<std::string> directories;         // extra (empty) directories
  std::set<std::string> unlistable;          // directories whose listing fails
  std::map<std::string, std::string> links;  // host path -> the absolute path it points to
  std::map<Operation, ErrorNumber> failNext;  // operation -> error number, used once
  int64_t capacity = -1;                     // bytes the disk takes in all; -1 without limit
  int readCalls = 0;                         // Read calls made, to check buffering
  bool askedToEnd = false;                   // Read answers kAskedToEnd, as after SIGTERM
  std::vector<std::string> log;              // "open PATH", "create PATH", "remove PATH", ...
  std::string currentDirectory = "/work";

  // Adds a file, with every directory above it.
  void AddFile(const std::string& path, const std::string& bytes);
  bool IsOpen(const std::string& path) const;
  int OpenCount() const { return static_cast<int>(open_.size()); }

  ErrorNumber OpenForReading(const std::string& hostPath, FileHandle* file) override;
  ErrorNumber Read(FileHandle file, char* buffer, size_t capacity, size_t* got) override;
  ErrorNumber Write(FileHandle file, const char* data, size_t size) override;
  ErrorNumber Sync(FileHandle file) override;
  ErrorNumber Close(FileHandle file) override;
  // Not logged, so that the operations a test expects stay those of the program's own files.
  ErrorNumber AppendLine(const std::string& hostPath, std::string_view line) override;
  ErrorNumber Remove(const std::string& hostPath) override;
  ErrorNumber Rename(const std::string& from, const std::string& to) override;
  // Logged as "rename-new FROM TO"; fails as Rename does (kRename).
  ErrorNumber RenameWithoutReplacing(const std::string& from, const std::string& to) override;
  ErrorNumber CheckWritable(const std::string& hostPath) override;
  // Follows `links`; only these paths are links.
  ErrorNumber FollowLinks(const std::string& hostPath, std::string* target) override;
  // The new file is named after the old one with ".new-" and a running number.
  ErrorNumber CreateBeside(const std::string& hostPath, std::string* newPath,
                           FileHandle* file) override;
  // The new directory is `prefix` with a running number; it is held while its handle is open.
  ErrorNumber CreatePrivateDirectory(const std::string& prefix, std::string* newDir,
                                     FileHandle* hold) override;
  // Removes every directory named `prefix` and more that is not held ("remove-tree DIR").
  void RemoveAbandonedDirectories(const std::string& prefix) override;
  // Holds every directory named `prefix` and more that is not held.
  std::vector<HeldDirectory> TakeOverAbandonedDirectories(const std::string& prefix) override;
  ErrorNumber RemoveTree(const std::string& hostDir) override;
  // Only logged ("permissions PATH"): the fake keeps no permissions beyond `readOnly`.
  ErrorNumber SetPlainPermissions(const std::string& hostPath) override;
  // Only logged ("times PATH"): the fake keeps no times.
  ErrorNumber SetTimesToNow(const std::string& hostPath) override;
  bool ListDirectory(const std::string& hostDir, std::vector<std::string>* names) override;
  bool Exists(const std::string& hostPath) override;
  bool IsDirectory(const std::string& hostPath) override;
  bool IsRegularFile(const std::string& hostPath) override;
  // The fake has no links: a file of `files` below `hostDir`.
  bool IsRegularFileWithin(const std::string& hostPath, const std::string& hostDir) override;
  int64_t FileSize(const std::string& hostPath) override;
  std::string CurrentDirectory() override { return currentDirectory; }

 private:
  struct OpenFile {
    std::string path;
    size_t position = 0;
    bool writing = false;
  };
  ErrorNumber TakeFailure(Operation operation);
  std::string Absolute(const std::string& path) const;
  int64_t UsedBytes() const;
  std::map<FileHandle, OpenFile> open_;
  FileHandle nextHandle_ = 3;
  int nextBeside_ = 1;
};

}  // namespace tarvolin

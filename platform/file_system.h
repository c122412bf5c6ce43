// Host file services, the stand-in for the DOS file functions.
//
// Every call that can fail returns kNoError on success or one of the DOS program's run-time
// error numbers (53 "File not found", 61 "Disk full", ...). The POSIX implementation turns errno
// into those numbers in one helper, ErrorNumberFromErrno (posix/errno_map.h). Paths here are
// host paths; DOS paths are turned into host paths by ResolveDosPath (dos_path.h) first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_number.h"

namespace tarvolin {

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

// What Read gives, in place of an error number, once the program has been asked to end
// (an ending signal caught, ThisProcess::CatchEndingSignals): nothing was read.
constexpr ErrorNumber kAskedToEnd = static_cast<ErrorNumber>(-1);

// A directory of CreatePrivateDirectory's, and the handle that marks it as in use.
struct HeldDirectory {
  std::string path;
  FileHandle hold = kNoFile;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading from its first byte. Never waits for the other end of
  // a FIFO: Read waits for its data.
  virtual ErrorNumber OpenForReading(const std::string& hostPath, FileHandle* file) = 0;
  // Reads up to `capacity` bytes, waiting for them where the file makes it wait (a FIFO);
  // *got is 0 at the end of the file. kAskedToEnd once the program has been asked to end,
  // also when that comes while it waits.
  virtual ErrorNumber Read(FileHandle file, char* buffer, size_t capacity, size_t* got) = 0;
  // Writes all `size` bytes or fails (61 when the disk is full).
  virtual ErrorNumber Write(FileHandle file, const char* data, size_t size) = 0;
  // Flushes the file's data to the disk itself.
  virtual ErrorNumber Sync(FileHandle file) = 0;
  // Closes the file; the handle is gone even when this fails.
  virtual ErrorNumber Close(FileHandle file) = 0;
  // Appends `line` to the file at `hostPath` with one write on a descriptor opened for
  // appending, so that lines that several processes append to one file at once never mix
  // (for lines no longer than the host's pipe buffer, PIPE_BUF, on a FIFO too). Creates the
  // file, with the permissions of a new file (read and write for the owner, read for the
  // others, less the umask), when there is none; a link is followed. Never waits: a FIFO that
  // nobody reads fails (68) at once. Fails as opening or writing a file does (75 for a
  // directory or a file that may not be written, 53 in a directory that does not exist, 61
  // when not all of the line could be written); nothing else is changed then: a line that a
  // full disk cuts short is taken back whole (on a FIFO, or a file system without locks, its
  // written part stays).
  virtual ErrorNumber AppendLine(const std::string& hostPath, std::string_view line) = 0;
  // Deletes a file.
  virtual ErrorNumber Remove(const std::string& hostPath) = 0;
  // Puts `from` in place of `to` in one step.
  virtual ErrorNumber Rename(const std::string& from, const std::string& to) = 0;
  // Moves `from` to `to` in one step, unless something of the name `to` exists: then 75
  // "Path/File access error" and nothing changes, so that a file someone else put there
  // meanwhile is never replaced.
  virtual ErrorNumber RenameWithoutReplacing(const std::string& from, const std::string& to) = 0;
  // Whether the file at `hostPath` may be opened for writing, found out without opening it (so
  // that no FIFO or device, neither at `hostPath` nor where a link there points, notices):
  // kNoError when it may, and when nothing of that name exists; otherwise the error that creating
  // it would give (75 for a read-only file or a directory, 70 on a write-protected disk, ...).
  virtual ErrorNumber CheckWritable(const std::string& hostPath) = 0;
  // The path of the file that `hostPath` names once the links of its last part are followed
  // (a link to a link too) to *target: `hostPath` itself when it is no link; where a link
  // points to nothing, the path it points to. Fails (75, ...) when the links go round in a
  // loop or cannot be read.
  virtual ErrorNumber FollowLinks(const std::string& hostPath, std::string* target) = 0;
  // Creates a new, empty file in the directory of `hostPath`, under the name of that file,
  // ".new-" and eight characters that cannot be guessed, and opens it for writing; an existing
  // file is never opened. The new file gets the permissions (and, where the host allows, the
  // owner) of the file at `hostPath`, or those of any newly created file when there is none.
  // Its path goes to *newPath. While it is open nobody else can lock it, and first the new
  // files of earlier calls beside the same file whose holder has gone (a program killed
  // before it could remove its own) are removed. Fails as creating a file does (75 for a
  // directory that may not be written, ...).
  virtual ErrorNumber CreateBeside(const std::string& hostPath, std::string* newPath,
                                   FileHandle* file) = 0;

  // Creates a new, empty directory that only this user may use (mode 0700), named `prefix`
  // followed by characters that cannot be guessed; its path goes to *newDir. An existing
  // directory is never taken. *hold marks the directory as in use until it is closed (Close),
  // or until this process has ended in any way. Fails as creating a file does (53 when the
  // directory `prefix` names a place in does not exist, 75 when it may not be written, ...).
  virtual ErrorNumber CreatePrivateDirectory(const std::string& prefix, std::string* newDir,
                                             FileHandle* hold) = 0;
  // Removes, with everything in them, the directories that CreatePrivateDirectory made with
  // `prefix` and that no one holds any more: what a process that was killed left behind.
  // Anything else of such a name is left alone, as is what cannot be removed.
  virtual void RemoveAbandonedDirectories(const std::string& prefix) = 0;
  // Takes over the directories that CreatePrivateDirectory made with `prefix` and that no one
  // holds any more, each held by this process from now on as CreatePrivateDirectory holds the
  // directories it makes: what a process that was killed left behind, for its contents to be
  // looked at. Anything else of such a name is left alone.
  virtual std::vector<HeldDirectory> TakeOverAbandonedDirectories(const std::string& prefix) = 0;
  // Removes the directory `hostDir` and everything in it; links in it are removed, never
  // followed. kNoError also when nothing of that name exists.
  virtual ErrorNumber RemoveTree(const std::string& hostDir) = 0;
  // Gives the file the permissions a newly created file gets (read and write as the umask
  // allows), whatever it had: no execute, set-user-ID, set-group-ID or sticky bit. A link is
  // not followed (75).
  virtual ErrorNumber SetPlainPermissions(const std::string& hostPath) = 0;
  // Sets the file's access and modification times to now. A link is not followed (75).
  virtual ErrorNumber SetTimesToNow(const std::string& hostPath) = 0;

  // The names in a directory (without "." and ".."); false when it cannot be listed.
  virtual bool ListDirectory(const std::string& hostDir, std::vector<std::string>* names) = 0;
  // True when something of that name exists (a file, a directory, a device).
  virtual bool Exists(const std::string& hostPath) = 0;
  virtual bool IsDirectory(const std::string& hostPath) = 0;
  // True for a regular file itself; false for a link (even to a file), a directory, a device.
  virtual bool IsRegularFile(const std::string& hostPath) = 0;
  // True when `hostPath`, once every link in it is followed, is a regular file inside the
  // directory `hostDir` (its links followed too), or in a directory below it; false for
  // anything else (nothing there, a device, a FIFO, a file elsewhere).
  virtual bool IsRegularFileWithin(const std::string& hostPath, const std::string& hostDir) = 0;
  // The size in bytes of the file at `hostPath`; -1 when there is none.
  virtual int64_t FileSize(const std::string& hostPath) = 0;
  // The current working directory, ending without a slash unless it is "/".
  virtual std::string CurrentDirectory() = 0;
};

}  // namespace tarvolin

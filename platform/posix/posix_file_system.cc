// Files on the host, through open/read/write/close.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix.h"
#include "platform/posix/write_all.h"

namespace tarvolin {

// A 32-bit off_t fails every stat of a file of 2 GiB or more (EOVERFLOW), and the file would
// count as 0 bytes; a 32-bit system builds this with _FILE_OFFSET_BITS=64 (CMakeLists.txt).
static_assert(sizeof(off_t) >= 8, "off_t must be 64 bits wide");

namespace {

constexpr char kNewFileMark[] = ".new-";
constexpr size_t kUnguessableLength = 8;
constexpr int kMostLinksFollowed = 40;  // as the kernel allows in one path

// `prefix` and eight random letters and digits, from the host's random source.
ErrorNumber UnguessableName(const std::string& prefix, std::string* name) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kUnguessableLength];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    return ErrorNumberFromErrno(errno, FileOperation::kCreate);
  }
  *name = prefix;
  for (unsigned char r : random) *name += kAlphabet[r % (sizeof kAlphabet - 1)];
  return kNoError;
}

// The directory part of a path ("." when it has none) and its last part.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPartOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the new files that CreateBeside made beside `hostPath` and nobody holds any more:
// each is locked while its writer has it open, so one that can be locked here was left by a
// writer that has gone. A name that no longer names the file locked is left alone.
void RemoveAbandonedNewFiles(const std::string& hostPath) {
  std::string directory = DirectoryOf(hostPath);
  std::string prefix = LastPartOf(hostPath) + kNewFileMark;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;  // creating beside it reports what is wrong
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() != prefix.size() + kUnguessableLength || name.rfind(prefix, 0) != 0) {
      continue;
    }
    std::string path = directory + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      unlink(path.c_str());
    }
    close(fd);
  }
  closedir(dir);
}

class PosixFileSystem : public FileSystem {
 public:
  ErrorNumber OpenForReading(const std::string& hostPath, FileHandle* file) override {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, which no ending signal
    // could end; reads of anything but a regular file then wait in Read's poll, blocking again
    // once O_NONBLOCK is cleared. On a regular file the flag has no effect (open(2)) and stays.
    int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ErrorNumberFromErrno(errno, FileOperation::kOpen);
    struct stat info;
    bool regular = false;
    if (fstat(fd, &info) == 0) {
      if (S_ISDIR(info.st_mode)) {
        close(fd);
        return kPathFileAccessError;  // a directory is not a file to read
      }
      regular = S_ISREG(info.st_mode);
    }
    if (!regular) {
      int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ErrorNumber error = ErrorNumberFromErrno(errno, FileOperation::kOpen);
        close(fd);
        return error;
      }
      mayWaitForData_.insert(fd);
    }
    *file = fd;
    return kNoError;
  }

  ErrorNumber Read(FileHandle file, char* buffer, size_t capacity, size_t* got) override {
    bool mayWait = mayWaitForData_.count(file) != 0;
    for (;;) {
      if (mayWait) {
        // The wait for data watches the ending signals' pipe too, so that a file whose data
        // never comes (a FIFO nobody writes to) cannot outlast a request to end.
        int signalFd = EndingSignalFd();
        struct pollfd fds[2] = {{file, POLLIN, 0}, {signalFd, POLLIN, 0}};
        int ready = poll(fds, signalFd >= 0 ? 2 : 1, -1);
        if (EndingSignalArrived()) return kAskedToEnd;
        if (ready < 0) {
          if (errno == EINTR) continue;
          return ErrorNumberFromErrno(errno, FileOperation::kRead);
        }
      } else if (EndingSignalArrived()) {
        return kAskedToEnd;  // a regular file's data is there: nothing to wait for
      }
      ssize_t n = read(file, buffer, capacity);
      if (n >= 0) {
        *got = static_cast<size_t>(n);
        return kNoError;
      }
      if (errno != EINTR) return ErrorNumberFromErrno(errno, FileOperation::kRead);
    }
  }

  ErrorNumber Write(FileHandle file, const char* data, size_t size) override {
    int error = WriteAll(file, std::string_view(data, size));
    return error == 0 ? kNoError : ErrorNumberFromErrno(error, FileOperation::kWrite);
  }

  ErrorNumber Sync(FileHandle file) override {
    if (fsync(file) != 0 && errno != EINVAL && errno != EROFS) {
      return ErrorNumberFromErrno(errno, FileOperation::kWrite);
    }
    return kNoError;
  }

  ErrorNumber Close(FileHandle file) override {
    mayWaitForData_.erase(file);
    if (close(file) != 0 && errno != EINTR) {
      return ErrorNumberFromErrno(errno, FileOperation::kClose);
    }
    return kNoError;
  }

  ErrorNumber AppendLine(const std::string& hostPath, std::string_view line) override {
    // O_NONBLOCK: the open of a FIFO without a reader fails at once instead of waiting.
    int fd = open(hostPath.c_str(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return ErrorNumberFromErrno(errno, FileOperation::kCreate);
    // On a regular file the lock, which every appender takes for its one write, makes sure that
    // the end before the write is where this line begins, so that a short write can be taken
    // back; without it (a FIFO, a file system without locks) the line is appended as it is.
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    int lock = -1;
    if (regular) {
      do {
        lock = flock(fd, LOCK_EX);
      } while (lock != 0 && errno == EINTR);
    }
    bool locked = lock == 0;
    off_t end = locked && fstat(fd, &info) == 0 ? info.st_size : -1;
    ssize_t written;
    do {
      written = write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    int writeError = written < 0 ? errno : static_cast<size_t>(written) < line.size() ? ENOSPC : 0;
    // A line cut short by a full disk would have the next line glued to its fragment.
    if (written > 0 && writeError != 0 && end >= 0) {
      int ignoredTruncate = ftruncate(fd, end);  // the error told is the write's
      (void)ignoredTruncate;
    }
    close(fd);  // and the lock with it
    return writeError == 0 ? kNoError : ErrorNumberFromErrno(writeError, FileOperation::kWrite);
  }

  ErrorNumber Remove(const std::string& hostPath) override {
    struct stat info;
    if (lstat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kPathFileAccessError;
    if (unlink(hostPath.c_str()) != 0) return ErrorNumberFromErrno(errno, FileOperation::kRemove);
    return kNoError;
  }

  ErrorNumber Rename(const std::string& from, const std::string& to) override {
    if (rename(from.c_str(), to.c_str()) != 0) {
      return ErrorNumberFromErrno(errno, FileOperation::kRename);
    }
    return kNoError;
  }

  ErrorNumber RenameWithoutReplacing(const std::string& from, const std::string& to) override {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      return ErrorNumberFromErrno(errno, FileOperation::kRename);
    }
    return kNoError;
  }

  ErrorNumber CheckWritable(const std::string& hostPath) override {
    // Asked of the host instead of found out by opening: an open, even one that writes
    // nothing, wakes whoever waits at a FIFO or a device, also at the end of a link.
    struct stat info;
    if (stat(hostPath.c_str(), &info) != 0) {
      return errno == ENOENT ? kNoError : ErrorNumberFromErrno(errno, FileOperation::kCreate);
    }
    if (S_ISDIR(info.st_mode)) return kPathFileAccessError;
    if (faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) != 0) {
      return ErrorNumberFromErrno(errno, FileOperation::kCreate);
    }
    return kNoError;
  }

  ErrorNumber FollowLinks(const std::string& hostPath, std::string* target) override {
    std::string path = hostPath;
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
      char buffer[PATH_MAX];
      ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno != EINVAL && errno != ENOENT) {
          return ErrorNumberFromErrno(errno, FileOperation::kOpen);
        }
        *target = path;  // no link (EINVAL), or nothing there (ENOENT)
        return kNoError;
      }
      if (static_cast<size_t>(n) == sizeof buffer) return kPathFileAccessError;  // too long
      std::string pointsTo(buffer, static_cast<size_t>(n));
      path = pointsTo.front() == '/' ? pointsTo : DirectoryOf(path) + "/" + pointsTo;
    }
    return ErrorNumberFromErrno(ELOOP, FileOperation::kOpen);
  }

  ErrorNumber CreateBeside(const std::string& hostPath, std::string* newPath,
                           FileHandle* file) override {
    RemoveAbandonedNewFiles(hostPath);
    struct stat old;
    bool replacing = stat(hostPath.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path;
      if (ErrorNumber error = UnguessableName(hostPath + kNewFileMark, &path)) return error;
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    replacing ? 0600 : 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return ErrorNumberFromErrno(errno, FileOperation::kCreate);
      }
      // The lock marks the file as in use; it goes with the descriptor, also when the program
      // is killed. Another program's cleaning may have removed the file in the moment before
      // the lock was taken: then it is no longer linked, and another name is tried.
      // Where the file system has no locks, the file is simply not marked.
      int ignoredLock = flock(fd, LOCK_EX);
      (void)ignoredLock;
      struct stat made;
      if (fstat(fd, &made) == 0 && made.st_nlink == 0) {
        close(fd);
        continue;
      }
      if (replacing) {
        // The owner can be kept only where the host allows it (as root); otherwise the file
        // becomes this user's, with the old permissions, so the door reads it as before.
        int ignored = fchown(fd, old.st_uid, old.st_gid);
        (void)ignored;
        if (fchmod(fd, old.st_mode & 07777) != 0) {
          ErrorNumber error = ErrorNumberFromErrno(errno, FileOperation::kCreate);
          close(fd);
          unlink(path.c_str());
          return error;
        }
      }
      *newPath = path;
      *file = fd;
      return kNoError;
    }
    return kPathFileAccessError;  // every name tried was taken
  }

  ErrorNumber CreatePrivateDirectory(const std::string& prefix, std::string* newDir,
                                     FileHandle* hold) override {
    // The hold is a lock on the directory itself, which the kernel drops with the process.
    // Another process's RemoveAbandonedDirectories may find the directory before it is locked
    // and remove it: one found gone after locking is made anew.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string pattern = prefix + "XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) {
        return ErrorNumberFromErrno(errno, FileOperation::kCreate);
      }
      int fd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        if (errno == ENOENT) continue;
        ErrorNumber error = ErrorNumberFromErrno(errno, FileOperation::kCreate);
        rmdir(pattern.c_str());
        return error;
      }
      struct stat held;
      struct stat named;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && held.st_nlink > 0 &&
          lstat(pattern.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
          named.st_dev == held.st_dev) {
        *newDir = pattern;
        *hold = fd;
        return kNoError;
      }
      close(fd);
    }
    return kPathFileAccessError;  // every directory made was taken away at once
  }

  void RemoveAbandonedDirectories(const std::string& prefix) override {
    for (const HeldDirectory& abandoned : TakeOverAbandonedDirectories(prefix)) {
      RemoveTree(abandoned.path);
      close(abandoned.hold);
    }
  }

  std::vector<HeldDirectory> TakeOverAbandonedDirectories(const std::string& prefix) override {
    std::string dir = DirectoryOf(prefix);
    std::string start = LastPartOf(prefix);
    std::vector<std::string> names;
    std::vector<HeldDirectory> abandoned;
    if (!ListDirectory(dir, &names)) return abandoned;
    for (const std::string& name : names) {
      // mkdtemp's six characters after the prefix.
      if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) continue;
      std::string path = (dir == "/" ? "" : dir) + "/" + name;
      int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;  // not a directory, or not ours to look into
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        abandoned.push_back({path, fd});
      } else {
        close(fd);
      }
    }
    return abandoned;
  }

  ErrorNumber RemoveTree(const std::string& hostDir) override {
    std::error_code error;
    std::filesystem::remove_all(hostDir, error);  // removes links, never follows them
    return error ? ErrorNumberFromErrno(error.value(), FileOperation::kRemove) : kNoError;
  }

  ErrorNumber SetPlainPermissions(const std::string& hostPath) override {
    int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      return errno == ELOOP ? kPathFileAccessError
                            : ErrorNumberFromErrno(errno, FileOperation::kOpen);
    mode_t mask = umask(0);  // the only way to read the umask is to set it
    umask(mask);
    ErrorNumber result = fchmod(fd, 0666 & ~mask) == 0
                             ? kNoError
                             : ErrorNumberFromErrno(errno, FileOperation::kWrite);
    close(fd);
    return result;
  }

  ErrorNumber SetTimesToNow(const std::string& hostPath) override {
    int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      return errno == ELOOP ? kPathFileAccessError
                            : ErrorNumberFromErrno(errno, FileOperation::kOpen);
    ErrorNumber result = futimens(fd, nullptr) == 0
                             ? kNoError
                             : ErrorNumberFromErrno(errno, FileOperation::kWrite);
    close(fd);
    return result;
  }

  bool ListDirectory(const std::string& hostDir, std::vector<std::string>* names) override {
    DIR* dir = opendir(hostDir.c_str());
    if (dir == nullptr) return false;
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    closedir(dir);
    return true;
  }

  bool Exists(const std::string& hostPath) override {
    struct stat info;
    return lstat(hostPath.c_str(), &info) == 0;
  }

  bool IsDirectory(const std::string& hostPath) override {
    struct stat info;
    return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  bool IsRegularFile(const std::string& hostPath) override {
    struct stat info;
    return lstat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  bool IsRegularFileWithin(const std::string& hostPath, const std::string& hostDir) override {
    char file[PATH_MAX];
    char dir[PATH_MAX];
    if (realpath(hostPath.c_str(), file) == nullptr || realpath(hostDir.c_str(), dir) == nullptr) {
      return false;
    }
    struct stat info;
    if (stat(file, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::string inside = std::string(dir) == "/" ? "/" : std::string(dir) + "/";
    return std::string_view(file).starts_with(inside);
  }

  int64_t FileSize(const std::string& hostPath) override {
    struct stat info;
    if (stat(hostPath.c_str(), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
  }

  std::string CurrentDirectory() override {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return ".";
    return buffer;
  }

 private:
  // The descriptors OpenForReading gave out that are no regular files (FIFOs, devices): their
  // data may never come, so Read waits for it in a poll.
  std::set<FileHandle> mayWaitForData_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFiles() { return std::make_unique<PosixFileSystem>(); }

}  // namespace tarvolin

// Files on the host, through open/read/write/close.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/posix/errno_map.h"
#include "platform/posix/posix.h"
#include "platform/posix/write_all.h"

namespace tarvolin {
namespace {

// `prefix` and eight random letters and digits, from the host's random source.
ErrorNumber UnguessableName(const std::string& prefix, std::string* name) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[8];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    return ErrorNumberFromErrno(errno, FileOperation::kCreate);
  }
  *name = prefix;
  for (unsigned char r : random) *name += kAlphabet[r % (sizeof kAlphabet - 1)];
  return kNoError;
}

class PosixFileSystem : public FileSystem {
 public:
  ErrorNumber OpenForReading(const std::string& hostPath, FileHandle* file) override {
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrorNumberFromErrno(errno, FileOperation::kOpen);
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      close(fd);
      return kPathFileAccessError;  // a directory is not a file to read
    }
    *file = fd;
    return kNoError;
  }

  ErrorNumber CreateForWriting(const std::string& hostPath, FileHandle* file) override {
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return ErrorNumberFromErrno(errno, FileOperation::kCreate);
    *file = fd;
    return kNoError;
  }

  ErrorNumber Read(FileHandle file, char* buffer, size_t capacity, size_t* got) override {
    for (;;) {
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
    if (close(file) != 0 && errno != EINTR) {
      return ErrorNumberFromErrno(errno, FileOperation::kClose);
    }
    return kNoError;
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

  ErrorNumber CheckWritable(const std::string& hostPath) override {
    // Opening for writing without truncating changes nothing; O_NONBLOCK keeps a FIFO from
    // waiting for a reader.
    int fd = open(hostPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      return errno == ENOENT ? kNoError : ErrorNumberFromErrno(errno, FileOperation::kCreate);
    close(fd);
    return kNoError;
  }

  ErrorNumber CreateBeside(const std::string& hostPath, std::string* newPath,
                           FileHandle* file) override {
    struct stat old;
    bool replacing = stat(hostPath.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path;
      if (ErrorNumber error = UnguessableName(hostPath + ".new-", &path)) return error;
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    replacing ? 0600 : 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return ErrorNumberFromErrno(errno, FileOperation::kCreate);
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

  ErrorNumber CreatePrivateDirectory(const std::string& prefix, std::string* newDir) override {
    std::string pattern = prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      return ErrorNumberFromErrno(errno, FileOperation::kCreate);
    }
    *newDir = pattern;
    return kNoError;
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
};

}  // namespace

FileSystem& PosixFiles() {
  static PosixFileSystem files;
  return files;
}

}  // namespace tarvolin

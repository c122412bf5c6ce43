// Files on the host, through open/read/write/close.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/errno_map.h"
#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

class PosixFileSystem : public FileSystem {
 public:
  int OpenForReading(const std::string& hostPath, FileHandle* file) override {
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrorNumberFromErrno(errno, FileOperation::kOpen);
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      close(fd);
      return 75;  // a directory is not a file to read
    }
    *file = fd;
    return 0;
  }

  int CreateForWriting(const std::string& hostPath, FileHandle* file) override {
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return ErrorNumberFromErrno(errno, FileOperation::kCreate);
    *file = fd;
    return 0;
  }

  int Read(FileHandle file, char* buffer, size_t capacity, size_t* got) override {
    for (;;) {
      ssize_t n = read(file, buffer, capacity);
      if (n >= 0) {
        *got = static_cast<size_t>(n);
        return 0;
      }
      if (errno != EINTR) return ErrorNumberFromErrno(errno, FileOperation::kRead);
    }
  }

  int Write(FileHandle file, const char* data, size_t size) override {
    while (size > 0) {
      ssize_t n = write(file, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorNumberFromErrno(errno, FileOperation::kWrite);
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return 0;
  }

  int Sync(FileHandle file) override {
    if (fsync(file) != 0 && errno != EINVAL && errno != EROFS) {
      return ErrorNumberFromErrno(errno, FileOperation::kWrite);
    }
    return 0;
  }

  int Close(FileHandle file) override {
    if (close(file) != 0 && errno != EINTR) {
      return ErrorNumberFromErrno(errno, FileOperation::kClose);
    }
    return 0;
  }

  int Remove(const std::string& hostPath) override {
    struct stat info;
    if (lstat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 75;
    if (unlink(hostPath.c_str()) != 0) return ErrorNumberFromErrno(errno, FileOperation::kRemove);
    return 0;
  }

  int Rename(const std::string& from, const std::string& to) override {
    if (rename(from.c_str(), to.c_str()) != 0) {
      return ErrorNumberFromErrno(errno, FileOperation::kRename);
    }
    return 0;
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

#include "platform/posix/errno_map.h"

#include <cerrno>

namespace tarvolin {

// Open and create follow the file table (52 ... 76); everything else is a disk or device fault
// and follows the fault table, tried in its order: sharing or lock violation and write
// protection 70, unknown unit 68, write fault 25, drive not ready 71, unknown media 72, a
// character device not ready 24, any other fault 57.
ErrorNumber ErrorNumberFromErrno(int error, FileOperation operation) {
  switch (error) {
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
    case EROFS:
      return kPermissionDenied;  // sharing or lock violation; write-protected disk
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;  // unknown unit
    case ENOMEDIUM:
      return kDiskNotReady;  // drive not ready
    case EMEDIUMTYPE:
      return kDiskMediaError;  // unknown media
    case ETIMEDOUT:
      return kDeviceTimeout;  // character device not ready
    case ENOSPC:
    case EDQUOT:
      // A create that finds no room makes no entry: the directory is full.
      return operation == FileOperation::kCreate ? kTooManyFiles : kDiskFull;
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;  // too many files
    case ENAMETOOLONG:
      return kBadFileName;  // bad file name
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;  // path not found
    case ENOENT:
      return kFileNotFound;  // file not found
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
      return kPathFileAccessError;  // path/file access error
    case EIO:
      return operation == FileOperation::kWrite || operation == FileOperation::kClose
                 ? kDeviceFault
                 : kDeviceIoError;
    default:
      // The file table sends unlisted open failures to "File not found"; the fault table
      // sends every other fault to "Device I/O error", and a failed read is an access error.
      if (operation == FileOperation::kOpen) return kFileNotFound;
      return operation == FileOperation::kRead ? kPathFileAccessError : kDeviceIoError;
  }
}

}  // namespace tarvolin

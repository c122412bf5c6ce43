#include "platform/posix/errno_map.h"

#include <cerrno>

namespace tarvolin {

// Open and create follow the file table (52 ... 76); everything else is a disk or device fault
// and follows the fault table, tried in its order: sharing or lock violation and write
// protection 70, unknown unit 68, write fault 25, drive not ready 71, unknown media 72, a
// character device not ready 24, any other fault 57.
int ErrorNumberFromErrno(int error, FileOperation operation) {
  switch (error) {
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
    case EROFS:
      return 70;  // sharing or lock violation; write-protected disk
    case ENXIO:
    case ENODEV:
      return 68;  // unknown unit
    case ENOMEDIUM:
      return 71;  // drive not ready
    case EMEDIUMTYPE:
      return 72;  // unknown media
    case ETIMEDOUT:
      return 24;  // character device not ready
    case ENOSPC:
    case EDQUOT:
      // A create that finds no room makes no entry: the directory is full.
      return operation == FileOperation::kCreate ? 67 : 61;
    case EFBIG:
      return 61;
    case EMFILE:
    case ENFILE:
      return 67;  // too many files
    case ENAMETOOLONG:
      return 64;  // bad file name
    case ENOTDIR:
    case ELOOP:
      return 76;  // path not found
    case ENOENT:
      return 53;  // file not found
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
      return 75;  // path/file access error
    case EIO:
      return operation == FileOperation::kWrite || operation == FileOperation::kClose ? 25 : 57;
    default:
      // The file table sends unlisted open failures to "File not found"; the fault table
      // sends every other fault to "Device I/O error", and a failed read is an access error.
      if (operation == FileOperation::kOpen) return 53;
      return operation == FileOperation::kRead ? 75 : 57;
  }
}

}  // namespace tarvolin

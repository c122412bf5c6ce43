/*
 * Compares two descriptors by what fstat reports for them.
 */
#include "platform/posix/same_file.h"

#include <sys/stat.h>

namespace tarvolin {

bool SameOpenFile(int a, int b) {
  struct stat first, second;
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  // Different device nodes can lead to one device, so their inodes prove nothing here.
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace tarvolin

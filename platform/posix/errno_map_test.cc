/*
 * Checks the errno mapping against a table of error, operation and expected number, one call per
 * row.
 */
#include "platform/posix/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarvolin {
namespace {

TEST(ErrorNumberFromErrno, FollowsTheFileAndFaultTables) {
  // Several errors appear with more than one operation because the operation decides the result:
  // ENOSPC gives kTooManyFiles on create but kDiskFull on write, and EIO gives kDeviceFault on
  // write but kDeviceIoError on read. EINVAL has no case of its own in the mapping, so its three
  // rows exercise the default branch for open, read and write.
  struct Case {
    int error;
    FileOperation operation;
    ErrorNumber number;
  } cases[] = {
      {ENOENT, FileOperation::kOpen, kFileNotFound},
      {ENOTDIR, FileOperation::kOpen, kPathNotFound},
      {EACCES, FileOperation::kOpen, kPathFileAccessError},
      {EPERM, FileOperation::kRemove, kPathFileAccessError},
      {EAGAIN, FileOperation::kOpen, kPermissionDenied},
      {EBUSY, FileOperation::kCreate, kPermissionDenied},
      {EROFS, FileOperation::kCreate, kPermissionDenied},
      {EMFILE, FileOperation::kOpen, kTooManyFiles},
      {ENFILE, FileOperation::kCreate, kTooManyFiles},
      {ENOSPC, FileOperation::kCreate, kTooManyFiles},
      {ENOSPC, FileOperation::kWrite, kDiskFull},
      {EDQUOT, FileOperation::kClose, kDiskFull},
      {EFBIG, FileOperation::kWrite, kDiskFull},
      {ENAMETOOLONG, FileOperation::kOpen, kBadFileName},
      {ENXIO, FileOperation::kOpen, kDeviceUnavailable},
      {ENODEV, FileOperation::kOpen, kDeviceUnavailable},
      {ENOMEDIUM, FileOperation::kRead, kDiskNotReady},
      {EMEDIUMTYPE, FileOperation::kRead, kDiskMediaError},
      {ETIMEDOUT, FileOperation::kWrite, kDeviceTimeout},
      {EIO, FileOperation::kWrite, kDeviceFault},
      {EIO, FileOperation::kRead, kDeviceIoError},
      {EINVAL, FileOperation::kOpen, kFileNotFound},
      {EINVAL, FileOperation::kRead, kPathFileAccessError},
      {EINVAL, FileOperation::kWrite, kDeviceIoError},
  };
  for (const Case& c : cases) {
    // The operation is printed as its position in FileOperation, since a scoped enum has no stream
    // output: 0 is kOpen and 3 is kWrite.
    EXPECT_EQ(ErrorNumberFromErrno(c.error, c.operation), c.number)
        << "errno " << c.error << " operation " << static_cast<int>(c.operation);
  }
}

}  // namespace
}  // namespace tarvolin

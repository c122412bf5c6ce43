#include "platform/posix/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarvolin {
namespace {

TEST(ErrorNumberFromErrno, FollowsTheFileAndFaultTables) {
  struct Case {
    int error;
    FileOperation operation;
    int number;
  } cases[] = {
      {ENOENT, FileOperation::kOpen, 53},     {ENOTDIR, FileOperation::kOpen, 76},
      {EACCES, FileOperation::kOpen, 75},     {EPERM, FileOperation::kRemove, 75},
      {EAGAIN, FileOperation::kOpen, 70},     {EBUSY, FileOperation::kCreate, 70},
      {EROFS, FileOperation::kCreate, 70},    {EMFILE, FileOperation::kOpen, 67},
      {ENFILE, FileOperation::kCreate, 67},   {ENOSPC, FileOperation::kCreate, 67},
      {ENOSPC, FileOperation::kWrite, 61},    {EDQUOT, FileOperation::kClose, 61},
      {EFBIG, FileOperation::kWrite, 61},     {ENAMETOOLONG, FileOperation::kOpen, 64},
      {ENXIO, FileOperation::kOpen, 68},      {ENODEV, FileOperation::kOpen, 68},
      {ENOMEDIUM, FileOperation::kRead, 71},  {EMEDIUMTYPE, FileOperation::kRead, 72},
      {ETIMEDOUT, FileOperation::kWrite, 24}, {EIO, FileOperation::kWrite, 25},
      {EIO, FileOperation::kRead, 57},        {EINVAL, FileOperation::kOpen, 53},
      {EINVAL, FileOperation::kRead, 75},     {EINVAL, FileOperation::kWrite, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberFromErrno(c.error, c.operation), c.number)
        << "errno " << c.error << " operation " << static_cast<int>(c.operation);
  }
}

}  // namespace
}  // namespace tarvolin

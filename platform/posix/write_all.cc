/*
 * Calls write until the view is empty, dropping what each call took; an empty buffer returns 0
 * without a write.
 */
#include "platform/posix/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace tarvolin {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace tarvolin

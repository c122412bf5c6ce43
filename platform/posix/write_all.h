// Writing a whole buffer to a descriptor.
#pragma once

#include <string_view>

namespace tarvolin {

// Writes all of `bytes` to `fd`, writing on after a partial write or an interrupted one. 0 once
// everything is written; otherwise the errno of the write that failed (what went before it
// stays written).
int WriteAll(int fd, std::string_view bytes);

}  // namespace tarvolin

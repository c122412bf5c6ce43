// The one place where the host's errno values become the system's run-time error numbers.
#pragma once

namespace tarvolin {

// What was being done when errno was set; the same errno means different things for each.
enum class FileOperation { kOpen, kCreate, kRead, kWrite, kClose, kRemove, kRename };

// The run-time error number for a failure with `error` (an errno value) during `operation`.
int ErrorNumberFromErrno(int error, FileOperation operation);

}  // namespace tarvolin

// The one place where the host's errno values become the DOS program's run-time error
// numbers.
#pragma once

#include "platform/error_number.h"

namespace tarvolin {

// What was being done when errno was set; the same errno means different things for each.
enum class FileOperation { kOpen, kCreate, kRead, kWrite, kClose, kRemove, kRename };

// The run-time error number for a failure with `error` (an errno value) during `operation`.
ErrorNumber ErrorNumberFromErrno(int error, FileOperation operation);

}  // namespace tarvolin

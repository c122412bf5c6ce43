/*
 * Gives the visit log a stable word for each known exit code; the transfer's direction changes
 * only the word for kDszDone.
 */
#include "common/dsz_exit_codes.h"

namespace tarvolin {

std::string DszResultWord(int exitCode, bool upload) {
  switch (exitCode) {
    case kDszDone: return upload ? "received" : "sent";
    case kDszFailed: return "failed";
    case kDszUsageExit: return "usage";
    case kDszCancelled: return "cancelled";
    case kDszIdle: return "idle";
    case kDszRefused: return "refused";
    case kDszLineClosed: return "line-closed";
    case kDszAskedToEnd: return "asked-to-end";
    case kDszSkipped: return "skipped";
    // The number is kept, so 137 is logged as "exit 137".
    default: return "exit " + std::to_string(exitCode);
  }
}

}  // namespace tarvolin

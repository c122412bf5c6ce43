// The exit codes of the DSZ adapter (dsz/), shared by the adapter that gives them and the door
// that logs them.
#pragma once

#include <string>

namespace tarvolin {

constexpr int kDszDone = 0;         // the file was sent, or received and kept as the turn file
constexpr int kDszFailed = 1;       // the transfer failed, or the port, speed or file is wrong
constexpr int kDszUsageExit = 2;    // the command line was not one of the two
constexpr int kDszCancelled = 3;    // the caller cancelled (the ZModem abort, five CAN or more)
constexpr int kDszIdle = 4;         // nothing moved for the idle limit: the transfer was ended
constexpr int kDszRefused = 5;      // the upload was not kept: a second file, a path or a
                                    // dot-file name, a turn file that may not be replaced
constexpr int kDszLineClosed = 6;   // the caller's line closed (hang-up, carrier lost)
constexpr int kDszAskedToEnd = 7;   // the adapter was asked to end (an ending signal)
constexpr int kDszSkipped = 8;      // the caller's program skipped the file offered to it

// One word for the result an exit code of the adapter tells, for the visit log: "sent" or
// "received" (kDszDone, as `upload` says), "failed", "usage", "cancelled", "idle", "refused",
// "line-closed", "asked-to-end", "skipped"; "exit N" for any other code (another DSZ, a
// signal's 128 + N).
std::string DszResultWord(int exitCode, bool upload);

}  // namespace tarvolin

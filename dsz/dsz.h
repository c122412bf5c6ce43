// dsz: the DSZ-compatible adapter. The door runs it with one of the two command lines of
// dsz_command.h; it carries out the transfer with lrzsz's sz or rz on the port's device.
//
// Port N is the door's COMn (TARVOLIN_COMn, port_table.h) and FILE a DOS path mapped as the
// door maps its paths (dos_path.h). The transfer is ended when nothing moves on the line for
// TARVOLIN_DSZ_IDLE_SECONDS (default 60). The exit code tells how it ended; one line on
// standard error says so too.
#pragma once

#include <string>
#include <vector>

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

// Runs the adapter on `words`, the arguments after the program's name, and returns its exit
// code, one of the above: kDszUsageExit with the usage message, any other after one line on
// standard error that tells the result.
int RunDsz(const std::vector<std::string>& words);

}  // namespace tarvolin

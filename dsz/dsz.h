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

#include "common/dsz_exit_codes.h"
#include "platform/services.h"

namespace tarvolin {

// Runs the adapter on `words`, the arguments after the program's name, with `services`, and
// returns its exit code, one of common/dsz_exit_codes.h: kDszUsageExit with the usage message,
// any other after one line on standard error that tells the result.
int RunDsz(const std::vector<std::string>& words, const Services& services);

}  // namespace tarvolin

// dsz: the DSZ-compatible adapter. The door runs it with one of the two command lines of
// dsz_command.h; it carries out the transfer with lrzsz's sz or rz on the port's device.
//
// Port N is the door's COMn (TARVOLIN_COMn, port_table.h) and FILE a DOS path mapped as the
// door maps its paths (dos_path.h). The transfer is ended when nothing moves on the line for
// TARVOLIN_DSZ_IDLE_SECONDS (default 60).
#pragma once

#include <string>
#include <vector>

namespace tarvolin {

constexpr int kDszUsageExit = 2;  // the command line was not one of the two

// Runs the adapter on `words`, the arguments after the program's name, and returns its exit
// code: 0 after a good transfer, 1 after a failed one or when the port, the speed or the
// file is wrong (each told on standard error), kDszUsageExit with the usage message.
int RunDsz(const std::vector<std::string>& words);

}  // namespace tarvolin

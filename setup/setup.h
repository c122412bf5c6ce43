// The set-up program: the SysOp's questions and answers that write TARVOLIN.CFG.
#pragma once

namespace tarvolin {

// The set-up dialogue, on the installed platform. Never returns: every ending exits.
[[noreturn]] void RunSetup();

}  // namespace tarvolin

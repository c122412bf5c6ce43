// The not-found report: what the caller is told when the door cannot serve them (their user
// number is not in TARVOLIN.CFG, or anything failed from the lookup to the end of a
// download or an upload). It writes nothing on the local screen.
#pragma once

#include "common/program.h"
#include "common/text.h"
#include "door/caller_line.h"
#include "platform/serial_port.h"

namespace tarvolin {

// Closes the line if it is open, opens it again for sending, sends the ANSI clear when
// `ansiFlag` is exactly "1", then the report (its last byte the final full stop, no line
// end), closes the line and pauses five seconds; a key at the local console ends the pause
// at once (`port` is the caller line's, waited on when the session's terminal has no
// keyboard). Errors raised here are not handled here: they end the door through the failure
// report.
void SendNotFoundReport(Session& session, SerialPort& port, CallerLine& line, const Text& lineSpec,
                        const Text& ansiFlag);

}  // namespace tarvolin

// The two transfers: the result file to the caller with sz, the turn file from the caller
// with rz. Each returns the adapter's exit code (dsz.h) after one line on standard error that
// tells the result: what was moved, or why nothing was.
#pragma once

#include <string>

#include "dsz/transfer_relay.h"
#include "dsz/watched_transfer.h"
#include "platform/terminal.h"

namespace tarvolin {

// The caller's line: its device (or, for an inherited connection, the port value that names
// it, and the connection's descriptors as DeviceProgram has them) and speed, the watchdog's
// idle limit, the relay filter of this transfer (required; sz/rz run on a socket pair of
// their own and their bytes pass through it), and the terminal the progress line is shown on
// (nullptr: none).
struct TransferLine {
  std::string device;
  int bitsPerSecond = 0;
  int idleLimitMs = 0;
  bool escapeControls = false;  // sz escapes every control character (TARVOLIN_DSZ_ESCAPE)
  int connectionIn = -1;
  int connectionOut = -1;
  TransferRelay* relay = nullptr;
  Terminal* console = nullptr;
};

// Sends `resultFile` (a host path; `dosPath` is how the door named it) in binary with sz,
// offering subpackets of up to 8 KiB, every control character escaped when the line says so.
// A missing file is reported and sends nothing, and so is
// anything but a regular file inside the result file's directory once links are followed. A
// file the caller's program skipped has failed, although sz ends with 0.
int SendResultFile(const TransferServices& services, const std::string& dosPath,
                   const std::string& resultFile, const TransferLine& line);

// Receives one file with rz, in restricted mode, into a new private directory beside
// `turnFile` (a host path), and moves it to `turnFile` when the transfer ended well, the
// caller offered no other file and it left exactly one regular file there; the caller's name
// for it is never used. The file gets the permissions of a newly created one and the time it
// arrived. A turn file that may not be written is left as it is (kDszRefused, as for a second
// file or a name rz refuses). The directory is removed in
// every case, with anything partial in it; so are the ones that earlier adapters that were
// killed left beside `turnFile`.
int ReceiveTurnFile(const TransferServices& services, const std::string& turnFile,
                    const TransferLine& line);

}  // namespace tarvolin

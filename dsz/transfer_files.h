// The two transfers: the result file to the caller with sz, the turn file from the caller
// with rz. Each returns the adapter's exit code: 0 when the transfer went well, 1 otherwise,
// after telling the SysOp why on standard error.
#pragma once

#include <string>

#include "platform/relay.h"

namespace tarvolin {

// The caller's line: its device (or, for an inherited connection, the port value that names
// it) and speed, and the watchdog's idle limit. With a connection (DeviceProgram's fields of
// the same names), sz/rz get it as it is, or with a relay through a socket pair of their
// own.
struct TransferLine {
  std::string device;
  int bitsPerSecond = 0;
  int idleLimitMs = 0;
  int connectionIn = -1;
  int connectionOut = -1;
  RelayFilter* relay = nullptr;
};

// Sends `resultFile` (a host path; `dosPath` is how the door named it) in binary with sz. A
// missing file is reported and sends nothing, and so is anything but a regular file inside
// the result file's directory once links are followed.
int SendResultFile(const std::string& dosPath, const std::string& resultFile,
                   const TransferLine& line);

// Receives one file with rz, in restricted mode, into a new private directory beside
// `turnFile` (a host path), and moves it to `turnFile` when the transfer ended well, the
// caller offered no other file and it left exactly one regular file there; the caller's name
// for it is never used. The file gets the permissions of a newly created one and the time it
// arrived. A turn file that may not be written is left as it is. The directory is removed in
// every case, with anything partial in it; so are the ones that earlier adapters that were
// killed left beside `turnFile`.
int ReceiveTurnFile(const std::string& turnFile, const TransferLine& line);

}  // namespace tarvolin

// A transfer program (lrzsz's sz or rz) run on the caller's line through the relay, with a
// watchdog for a peer that has gone silent (rz never gives up on a silent sender by itself, so
// without one the door would wait for ever) and the progress shown at the console.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dsz/transfer_relay.h"
#include "platform/child_programs.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/terminal.h"
#include "platform/this_process.h"

namespace tarvolin {

// How long a transfer may go without progress when TARVOLIN_DSZ_IDLE_SECONDS does not say.
constexpr int kDefaultIdleSeconds = 60;

// The watchdog's limit in milliseconds: TARVOLIN_DSZ_IDLE_SECONDS of `environment`, whole
// seconds from 1 to 86400, or kDefaultIdleSeconds when it is unset. Any other value gives a
// message on the standard error of `process` and the default.
int IdleLimitMs(Environment& environment, ThisProcess& process);

// What a watched transfer uses: the service that starts and waits for the program, this
// process's standard error for the program's messages, the clock of its idle limit, the files
// whose growth counts as progress.
struct TransferServices {
  ChildPrograms& programs;
  ThisProcess& thisProcess;
  Clock& clock;
  FileSystem& files;
};

// What counts as progress, and where it is shown.
struct TransferWatch {
  int idleLimitMs = 0;
  // An upload's directory (rz's), whose files' growth is its progress. Empty for a download,
  // whose progress is what sz sends toward the caller; bytes from the caller never count.
  std::string uploadDirectory = {};
  // The progress line: the door's name of the file, and a download's size.
  std::string name = {};
  std::optional<uint64_t> size = {};
  // The terminal the progress line is redrawn on in place, at most once a second; nullptr for
  // none.
  Terminal* console = nullptr;
};

struct TransferEnd {
  enum Kind {
    kEnded,         // the program ended by itself, with `exitCode`
    kSilent,        // the watchdog ended it after the idle limit without progress
    kEndingSignal,  // the adapter was asked to end (an ending signal) and ended it
    kLineClosed,    // the caller's line closed, and it was ended at once
    kCancelled,     // the caller sent the ZModem abort, and it was ended at once
    kNotStarted,    // it never ran: `error` is StartOnDevice's run-time error number
  };
  Kind kind = kEnded;
  int exitCode = 0;
  ErrorNumber error = kNoError;
  int64_t elapsedMs = 0;  // from the start to the end
  // What rz told of the caller's files on its standard error (program_messages.h).
  int filesTakenUp = 0;
  bool fileSkipped = false;
  bool nameRefused = false;
  bool callerAborted = false;  // the caller sent the ZModem abort
  bool callerSkipped = false;  // the caller's program skipped the file sz offered (ZSKIP)
  std::vector<AnnouncedFile> callersFiles = {};  // what the caller's ZFILE headers announced
};

// Starts `program` on its line with `services`, its bytes relayed through `relay` (which
// becomes the program's relay), and waits until it ends. When nothing has progressed (see
// TransferWatch) for `watch.idleLimitMs`, or the caller sends the ZModem abort, the program is
// ended at once. Meanwhile what it writes on its standard error goes on to standard error as
// ShowableLines shows it, until the adapter ends it: what it writes then (its reaction to the
// signal or the abort) is dropped.
TransferEnd RunWatchedTransfer(const TransferServices& services, DeviceProgram program,
                               TransferRelay& relay, const TransferWatch& watch);

// 0 when the transfer ended by itself with exit code 0. Otherwise tells the SysOp on the
// standard error of `process` what went wrong (`name` is the program's, `device` the line's)
// and returns the adapter's exit code for it (dsz.h).
int FailureExitCode(ThisProcess& process, const TransferEnd& end, const std::string& name,
                    const std::string& device, int idleLimitMs);

}  // namespace tarvolin

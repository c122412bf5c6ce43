// A transfer program (lrzsz's sz or rz) run on the caller's line, with a watchdog for a peer
// that has gone silent: rz never gives up on a silent sender by itself, so without one the
// door would wait for ever.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace tarvolin {

// How long a transfer may go without progress when TARVOLIN_DSZ_IDLE_SECONDS does not say.
constexpr int kDefaultIdleSeconds = 60;

// The watchdog's limit in milliseconds: TARVOLIN_DSZ_IDLE_SECONDS of `environment`, whole
// seconds from 1 to 86400, or kDefaultIdleSeconds when it is unset. Any other value gives a
// message on standard error and the default.
int IdleLimitMs(Environment& environment);

// What a watched transfer uses: the process that starts and waits for the program, the clock
// of its idle limit, the files whose growth counts as progress.
struct TransferServices {
  Process& process;
  Clock& clock;
  FileSystem& files;
};

struct TransferEnd {
  enum Kind {
    kEnded,         // the program ended by itself, with `exitCode`
    kSilent,        // the watchdog ended it after the idle limit without progress
    kEndingSignal,  // the adapter was asked to end (an ending signal) and ended it
    kLineClosed,    // the caller's relayed connection closed, and it was ended at once
    kNotStarted,    // it never ran: `error` is StartOnDevice's run-time error number
  };
  Kind kind = kEnded;
  int exitCode = 0;
  ErrorNumber error = kNoError;
  // What rz told of the caller's files on its standard error (program_messages.h).
  int filesTakenUp = 0;
  bool fileSkipped = false;
};

// Starts `program` on its device with `services` and waits until it ends. Progress is the count of bytes the
// program has read (from the line and from its files) together with the sizes of the files
// in `watchedDirectory` (none when it is empty): when neither has grown for `idleLimitMs`,
// the program is ended. Meanwhile what it writes on its standard error goes on to standard
// error as ShowableLines shows it.
TransferEnd RunWatchedTransfer(const TransferServices& services, const DeviceProgram& program,
                               int idleLimitMs, const std::string& watchedDirectory);

// True when the transfer ended by itself with exit code 0. Otherwise tells the SysOp on
// standard error what went wrong (`name` is the program's, `device` the line's).
bool TransferEndedWell(const TransferEnd& end, const std::string& name, const std::string& device,
                       int idleLimitMs);

}  // namespace tarvolin

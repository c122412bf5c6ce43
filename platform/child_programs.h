// The programs this process starts: run and waited for, or started on the caller's line and
// watched while the bytes are relayed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_number.h"
#include "platform/relay.h"

namespace tarvolin {

// A program run with a serial device, or the caller's connection, as its standard input and
// output: a transfer program on the caller's line.
struct DeviceProgram {
  std::string path;                    // the program to start
  std::vector<std::string> arguments;  // its argv, argv[0] included
  std::string directory;               // its working directory; empty: this process's own
  std::string device;                  // the device, such as /dev/ttyS0 or /dev/pts/7
  int bitsPerSecond = 0;               // the device's speed, one the caller line runs at
  // Variables ("NAME=value") set for it over this process's environment.
  std::vector<std::string> environment = {};
  // The caller's connection when the line is not `device` (which is then not used):
  // descriptors this process inherited, read from `connectionIn` and written to
  // `connectionOut` (one socket may be both). -1: none.
  int connectionIn = -1;
  int connectionOut = -1;
  // Whatever the line is (the device, standard input and output, or the connection), the
  // program runs on a socket pair of this process's own, and while WaitForChild waits the
  // bytes are relayed between that and the line through `relay` (required), which must
  // outlive the program.
  RelayFilter* relay = nullptr;
};

// How a wait for a started program ended.
enum class ChildWait {
  kEnded,         // the program has ended
  kRunning,       // the time-out passed first
  kEndingSignal,  // this program has been asked to end (SIGTERM, SIGHUP, once caught), or the
                  // door that started it has gone
  kLineClosed,    // the caller's line has closed (end of file, a hang-up, a reset, an
                  // error); the program still runs
};

// How starting a program went.
enum class StartOutcome {
  kRan,       // it ran and has ended (whatever its exit code)
  kNoMemory,  // the host had not enough memory to start it
  kFailed,    // it could not be started for another reason
};

class ChildPrograms {
 public:
  virtual ~ChildPrograms() = default;

  // Starts the program at `path` with `arguments` (argv[0] is the path), the environment
  // passed on with TARVOLIN_DOOR_ALIVE_FD set, standard input and output shared, no shell in
  // between, and waits until it ends. Meanwhile keyboard signals (SIGINT, SIGQUIT) typed at
  // the terminal do not end this process. Once ThisProcess::CatchEndingSignals has run, each
  // ending signal that reaches this process meanwhile (SIGINT and SIGQUIT sent by another
  // process among them) is sent on to the program, to its pid alone, and stays noted, so that
  // the next wait ends this process as ever; a program that has not ended 5 s after the first
  // gets SIGKILL. Whatever the program started and left running is ended before this returns:
  // this process is made the child subreaper of everything under it, and each process left
  // gets the last ending signal (SIGTERM when none came, 5 s from the program's end), then
  // SIGKILL once those 5 s are over. The program inherits the read end of a pipe whose write
  // end only this process holds, its number in TARVOLIN_DOOR_ALIVE_FD (empty when no pipe
  // could be made): the pipe closes when RunAndWait returns or this process ends in any way,
  // and shows whatever the program left running that the door is gone (StartOnDevice's waits
  // watch it). With kRan, *exitCode is the program's exit code, or 128 + the number of the
  // signal that ended it; otherwise 0.
  virtual StartOutcome RunAndWait(const std::string& path, const std::vector<std::string>& arguments,
                                  int* exitCode) = 0;

  // The path of the program `name` found on PATH (a name with a slash is taken as it
  // stands): an executable regular file; nullopt when there is none.
  virtual std::optional<std::string> FindProgram(const std::string& name) = 0;

  // Starts the program on a socket pair of this process's own as its standard input and
  // output (environment passed on with `program.environment` over it, no shell) without
  // waiting for it, and relays its bytes to and from the caller's line through
  // `program.relay` while the waits below wait. The line is `program.device`, claimed for the
  // program alone as the caller line claims its port (no wait for carrier; DTR and RTS stay
  // up, also after the last close) and set to raw 8 data bits, no parity, 1 stop bit at its
  // speed with RTS/CTS flow control; where it has modem lines and carrier is up, a carrier
  // drop hangs it up. The device kStandardIoPort (port_table.h) is this process's own
  // standard input and output, and a connection is its inherited descriptors: neither is
  // closed or has its file flags changed, and one that is a terminal is set to raw 8-bit mode
  // at its speed for the program. Once the program has ended (WaitForChild has seen it end,
  // or EndChild has ended it), the device is let go and a terminal's settings are put back,
  // unless it has hung up. Its standard error is a pipe to this process, which the waits
  // below empty (TakeChildMessages). It never outlives this process: it is killed when this
  // one ends in any way. Until it has ended, keyboard signals (SIGINT, SIGQUIT) do not end
  // this process. One such program runs at a time. kNoError when it runs; 68 "Device
  // unavailable" when the device cannot be opened, claimed or set, a connection's descriptor
  // is not open or no socket pair can be made for the program; 7 "Out of memory" when the
  // host had not the memory to start the program, 5 "Illegal function call" when it could
  // not start it for another reason, or `program.relay` is null. After a failure nothing runs
  // and the line is as it was.
  virtual ErrorNumber StartOnDevice(const DeviceProgram& program) = 0;
  // Waits up to `timeoutMs` for the started program to end, relaying meanwhile, and calls the
  // relay's AtTime when its WakeAtMs comes within the wait; kRunning before the time-out once
  // the relay's EndsWait is true. kEnded: *exitCode is its exit
  // code, or 128 + the number of the signal that ended it, and what it wrote has been relayed
  // to the line (given 5 s to take it). kEndingSignal also when this process was started by
  // RunAndWait and the door that ran it has gone: the pipe TARVOLIN_DOOR_ALIVE_FD names has
  // closed (a variable that names no open pipe is ignored; the pipe is not passed on to the
  // started program). kLineClosed comes at once when the caller's line
  // closes (end of file, a hang-up, a reset, an error), and once only; nothing more is read
  // from the line then, and what the program writes is dropped.
  virtual ChildWait WaitForChild(int timeoutMs, int* exitCode) = 0;
  // What the started program has written to its standard error since the last call; once
  // WaitForChild has seen it end, everything it wrote. Empty when nothing came.
  virtual std::string TakeChildMessages() = 0;
  // Ends the started program (SIGTERM, then SIGKILL when it has not ended within 0.5 s), waits
  // for it, gives the line up to 0.25 s to take what it wrote last and lets its device go.
  // Does nothing when none runs.
  virtual void EndChild() = 0;
};

}  // namespace tarvolin

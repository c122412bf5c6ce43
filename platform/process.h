// The process itself: starting other programs and waiting for them, and ending.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvolin {

// How starting a program went.
enum class StartOutcome {
  kRan,       // it ran and has ended (whatever its exit code)
  kNoMemory,  // the system had not enough memory to start it
  kFailed,    // it could not be started for another reason
};

class Process {
 public:
  virtual ~Process() = default;
  // Ends the process with `code`; never returns.
  [[noreturn]] virtual void Exit(int code) = 0;
  // From now on SIGTERM and SIGHUP do not end the process by themselves: they wake the
  // waits of the serial port (PortWake::kEndingSignal) and end any wait for a key of the
  // terminal as the end of its input, so that the program ends through its normal ending.
  virtual void CatchEndingSignals() = 0;

  // Starts the program at `path` with `arguments` (argv[0] is the path), the environment
  // passed on unchanged, standard input and output shared, no shell in between, and waits
  // until it ends. Meanwhile keyboard signals (SIGINT, SIGQUIT) do not end this process.
  virtual StartOutcome RunAndWait(const std::string& path,
                                  const std::vector<std::string>& arguments) = 0;

  // The path of the program `name` found on PATH (a name with a slash is taken as it
  // stands): an executable regular file; nullopt when there is none.
  virtual std::optional<std::string> FindProgram(const std::string& name) = 0;
};

}  // namespace tarvolin

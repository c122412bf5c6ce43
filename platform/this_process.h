// This process itself: its ending signals, its id, its standard descriptors and error output.
// The programs it starts are ChildPrograms (child_programs.h).
#pragma once

#include <string_view>
#include <vector>

namespace tarvolin {

class ThisProcess {
 public:
  virtual ~ThisProcess() = default;

  // From now on SIGTERM, SIGHUP, SIGINT and SIGQUIT do not end the process by themselves:
  // they wake the waits of the serial port (PortWake::kEndingSignal) and end any wait for a
  // key of the terminal (Terminal::Read::kEndingSignal), so that the program ends through its
  // normal ending. Already so in a program that began with StartPosixProgram
  // (platform/posix/posix.h).
  virtual void CatchEndingSignals() = 0;

  // This process's id, as the host shows it in its lists of processes.
  virtual int ProcessId() = 0;

  // Puts /dev/null in place of each of standard input, output and error that reaches the same
  // place as one of the caller's `line` descriptors (SameOpenFile) without being one of them,
  // so that neither this program's console nor a program it starts can write to the caller
  // or read the caller's bytes through it.
  virtual void KeepStandardDescriptorsOffLine(const std::vector<int>& line) = 0;

  // Writes bytes to the process's standard error at once, unchanged: messages for whoever
  // runs a program that has no console of its own (the DSZ adapter).
  virtual void WriteError(std::string_view bytes) = 0;
};

}  // namespace tarvolin

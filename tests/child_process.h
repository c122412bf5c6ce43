// Test helper: runs one of the built programs as a child process, the way a BBS or a SysOp
// starts it, and waits for it with a deadline.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvolin::testing {

// The path of a built program, such as "tarvolin": in a cross build, a script that starts it
// under the emulator.
std::string BuiltProgram(const std::string& name);
// True in a cross build whose tests run the built programs under an emulator (qemu-user): the
// system calls a program makes are then the emulator's, and a few calls the emulator refuses
// (PR_SET_CHILD_SUBREAPER, TIOCGEXCL) cannot be had.
#ifdef TARVOLIN_EMULATOR
inline constexpr bool kProgramsEmulated = true;
#else
inline constexpr bool kProgramsEmulated = false;
#endif
// The path of the program `name` on PATH, such as "sz"; empty when it is not installed.
std::string ProgramOnPath(const std::string& name);

// A fresh, empty directory under the system's temporary directory, removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  const std::string& Path() const { return path_; }
  // Writes a file (path relative to the directory) and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// The write end of a pipe whose reader has gone, as a console or log nobody reads any more:
// a write to it fails with EPIPE, or raises SIGPIPE. Closed with the object.
class BrokenPipe {
 public:
  BrokenPipe();
  ~BrokenPipe();
  BrokenPipe(const BrokenPipe&) = delete;
  BrokenPipe& operator=(const BrokenPipe&) = delete;
  int WriteFd() const { return writeFd_; }

 private:
  int writeFd_ = -1;
};

struct ChildOptions {
  std::string directory;                          // working directory
  // Set on top of the test's own. The visit log is off unless a test turns it on, so that a
  // test sees only the files of what it tests.
  std::map<std::string, std::string> environment = {{"TARVOLIN_LOG", ""}};
  std::vector<std::string> unset;                 // removed from the environment
  // The console: a pseudo-terminal slave (made the controlling terminal), or else
  // standard input from `inputFile` (or /dev/null) and standard output to `outputFile`.
  std::string terminal;
  std::string inputFile;
  std::string outputFile;
  // When not negative (and no `terminal`): standard input and output are this descriptor,
  // such as the master side of a pseudo-terminal for a peer at the caller's end of the line.
  int lineFd = -1;
  // Standard error to this file; empty: the test's own.
  std::string errorFile;
  // When not negative: standard output / standard error is this descriptor instead, such as
  // the write end of a pipe whose reader has gone.
  int outputFd = -1;
  int errorFd = -1;
  // Descriptors the program inherits besides 0, 1 and 2, as a BBS hands a door the caller's
  // socket: the number in the program -> the test's descriptor put there.
  std::map<int, int> inherited;
  // Of the descriptors 0, 1 and 2, the ones closed when the program starts.
  std::vector<int> closed;
  // Run as this user and group (the test must be root; both set or neither); -1: as the
  // test's own.
  int userId = -1;
  int groupId = -1;
  // The size no file the program writes may grow past (RLIMIT_FSIZE), as a full disk; -1:
  // no limit. Standard input and output should then be a terminal, which it does not limit.
  long long fileSizeLimit = -1;
};

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit code, or -1 when it has not ended within `timeoutMs` (it is then killed),
  // or 128 + the signal that ended it.
  int Wait(int timeoutMs);
  bool Running();
  int Pid() const { return pid_; }
  void Signal(int signal);

 private:
  int pid_ = -1;
  int status_ = -1;
};

}  // namespace tarvolin::testing

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

// Standard input, output or error closed by whoever started the program would be taken by
// the next descriptor the program makes (its signal pipe, TARVOLIN.CFG, the caller's line),
// which would then be read as the keyboard or written as the console. Each closed one is
// opened on /dev/null instead: an input that has ended, an output that goes nowhere.
void KeepStandardDescriptorsTaken() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {  // cannot happen: the lower ones are open
      dup2(opened, fd);
      close(opened);
    }
  }
}

// The local console, or the log a BBS keeps of it, may be a pipe whose reader has gone: a
// write there must fail (and is then taken as written), never end the program. A program
// started from here gets the default back (posix_child_programs.cc).
void IgnoreBrokenPipes() {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

// A write past the file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default ends the
// program at once: files half written, nothing reported, exit code not 0. Caught by this
// handler, the signal does nothing and the write fails with EFBIG, which is 61 "Disk full" as
// on a disk with no room left. A caught signal is back at its default in a started program.
void LeaveFileSizeLimitToTheWrite(int) {}

void CatchFileSizeLimit() {
  struct sigaction action = {};
  action.sa_handler = LeaveFileSizeLimitToTheWrite;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

void StartPosixProgram() {
  // A request to end is honoured from the first moment the program runs; the standard
  // descriptors are made safe before the signal pipe or anything else takes a descriptor.
  CatchEndingSignals();
  KeepStandardDescriptorsTaken();
  OpenEndingSignalPipe();
  IgnoreBrokenPipes();
  CatchFileSizeLimit();
}

PosixServices::PosixServices()
    : files_(MakePosixFiles()),
      terminal_(MakePosixTerminal()),
      clock_(MakePosixClock()),
      environment_(MakePosixEnvironment()),
      thisProcess_(MakePosixThisProcess()),
      programs_(MakePosixChildPrograms(*clock_)),
      serialPort_(MakePosixSerialPort(*clock_)),
      consoleBesideCaller_(MakePosixConsoleBesideCaller()) {}

Services PosixServices::services() const {
  return Services{*files_,    *terminal_,   *clock_,      *environment_,        *thisProcess_,
                  *programs_, *serialPort_, *serialPort_, *consoleBesideCaller_};
}

}  // namespace tarvolin

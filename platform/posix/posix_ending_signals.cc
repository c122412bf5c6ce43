// SIGTERM and SIGHUP as a request to end: a BBS ending the door, or its terminal going away.
//
// The handler only sets a flag and writes one byte into a pipe of its own (the self-pipe).
// Nothing ever reads that byte back, so once a signal has come the pipe's read end stays
// readable and every poll that watches it returns at once: the program notices the request in
// whatever wait it is in, or in the next one, and ends through its normal ending, which closes
// the caller line and restores the terminal.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t arrived = 0;

void NoteEndingSignal(int) {
  int savedErrno = errno;
  arrived = 1;
  ssize_t ignored = write(signalPipe[1], "!", 1);  // the pipe is non-blocking: never waits
  (void)ignored;
  errno = savedErrno;
}

}  // namespace

void CatchEndingSignals() {
  if (signalPipe[0] >= 0) return;
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default
  struct sigaction action = {};
  action.sa_handler = NoteEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns with EINTR
  for (int signal : {SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool EndingSignalArrived() { return arrived != 0; }

int EndingSignalFd() { return signalPipe[0]; }

}  // namespace tarvolin

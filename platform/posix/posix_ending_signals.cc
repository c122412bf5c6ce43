// SIGTERM, SIGHUP, SIGINT and SIGQUIT as a request to end: a BBS ending the door, its terminal
// going away, or another program's interrupt (a Ctrl+C typed at a terminal in raw mode is a
// key, not a signal).
//
// The handler only sets a flag and writes one byte into a pipe of its own (the self-pipe).
// Nothing ever reads that byte back, so once a signal has come the pipe's read end stays
// readable and every poll that watches it returns at once: the program notices the request in
// whatever wait it is in, or in the next one, and ends through its normal ending, which closes
// the caller line and restores the terminal.
//
// While a program this one started runs, a SIGINT or SIGQUIT that the terminal raised (a key
// typed there, which reaches that program too) is not taken as a request: the kernel marks
// such a signal SI_KERNEL, while one sent with kill(2) is SI_USER and still counts.
//
// The handlers are installed before the pipe exists, as the very first thing a program does:
// a request that comes before the pipe is there is kept in the flag and put into the pipe as
// soon as it is made.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

int signalPipe[2] = {-1, -1};
bool caught = false;
volatile sig_atomic_t arrived = 0;
volatile sig_atomic_t count = 0;
volatile sig_atomic_t last = 0;
volatile sig_atomic_t typedKeysIgnored = 0;

void NoteEndingSignal(int signal, siginfo_t* info, void*) {
  if (typedKeysIgnored && (signal == SIGINT || signal == SIGQUIT) && info != nullptr &&
      info->si_code == SI_KERNEL) {
    return;
  }
  int savedErrno = errno;
  arrived = 1;
  last = signal;
  count = count + 1;
  if (signalPipe[1] >= 0) {
    ssize_t ignored = write(signalPipe[1], "!", 1);  // the pipe is non-blocking: never waits
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

void CatchEndingSignals() {
  if (caught) return;
  caught = true;
  constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  // Held back while the handlers go in, so that none of them can come between two of the
  // installations and still end the program at once.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &before);
  struct sigaction action = {};
  action.sa_sigaction = NoteEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocking call returns with EINTR
  for (int signal : kEndingSignals) sigaction(signal, &action, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void OpenEndingSignalPipe() {
  if (signalPipe[0] >= 0) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // waits then wake by EINTR only
  signalPipe[0] = ends[0];
  signalPipe[1] = ends[1];
  if (arrived) {
    ssize_t ignored = write(signalPipe[1], "!", 1);
    (void)ignored;
  }
}

bool EndingSignalArrived() { return arrived != 0; }

bool EndingSignalsCaught() { return caught; }

unsigned EndingSignalCount() { return static_cast<unsigned>(count); }

int LastEndingSignal() { return last; }

void IgnoreTypedKeyboardSignals(bool ignored) { typedKeysIgnored = ignored ? 1 : 0; }

int EndingSignalFd() { return signalPipe[0]; }

}  // namespace tarvolin

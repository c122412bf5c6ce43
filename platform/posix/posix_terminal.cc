// Standard input and output of the process, and raw mode for a terminal standard input.
//
// Raw mode is cfmakeraw's: no echo, no canonical line editing, no signals from Ctrl+C or
// Ctrl+\ (they arrive as bytes 03h and 1Ch), no output processing (the program writes CR LF
// itself), 8-bit bytes, reads that return as soon as one byte is there. The mode found before
// is restored by RestoreMode, which every ending of the program calls, and by the handler of
// every signal that would end the process, which restores and then lets the signal act. A
// signal the program catches or ignores itself (the ending signals, posix_ending_signals.cc;
// SIGPIPE) keeps its own disposition; an ending signal ends the program through its normal
// ending instead.
//
// Keys typed before raw mode was set have already been through the normal mode's input
// translation, which turns the CR of Enter into LF (ICRNL): the bytes queued at the switch
// are read with that translation undone, so that answers typed ahead keep their Enter. Bytes
// that come after the switch are read as they come.
//
// A terminal's input is read as many bytes at a time as are there (the bytes of a key's
// sequence, keys typed ahead), and the keyboard takes them one by one from what is held,
// without a system call for each. A redirected input is read a byte at a time, so that
// nothing is taken from it beyond what the program uses: a program it starts may read on.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/posix.h"
#include "platform/posix/write_all.h"

namespace tarvolin {
namespace {

// What the handler of a fatal signal needs; plain globals, as a handler may touch nothing else.
struct termios savedMode;
volatile sig_atomic_t rawModeActive = 0;

void RestoreSavedMode() {
  if (rawModeActive) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    rawModeActive = 0;
  }
}

void RestoreAndResignal(int signal) {
  RestoreSavedMode();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

void InstallRestoringHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                     SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ}) {
    struct sigaction old = {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler != SIG_DFL) continue;  // ignored or handled by the program itself
    struct sigaction action = {};
    action.sa_handler = RestoreAndResignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

// A byte as it was typed, from one that went through the input translation of `inputFlags`.
unsigned char UndoInputTranslation(unsigned char byte, tcflag_t inputFlags) {
  if ((inputFlags & ICRNL) == 0 || (inputFlags & IGNCR) != 0) return byte;
  if (byte == '\n') return '\r';
  if (byte == '\r' && (inputFlags & INLCR) != 0) return '\n';  // the two were swapped
  return byte;
}

class PosixTerminalImpl : public Terminal {
 public:
  // Learnt once: the keyboard asks for each byte it takes.
  bool InputIsTerminal() override {
    if (inputIsTerminal_ < 0) inputIsTerminal_ = isatty(STDIN_FILENO) == 1;
    return inputIsTerminal_ == 1;
  }
  bool OutputIsTerminal() override { return isatty(STDOUT_FILENO) == 1; }
  bool InputIsLive() override {
    struct stat input;
    return InputIsTerminal() || (fstat(STDIN_FILENO, &input) == 0 && S_ISSOCK(input.st_mode));
  }

  ~PosixTerminalImpl() override { Flush(); }

  // Output is gathered and written in one piece before each wait, so a screenful costs one
  // write rather than one per byte. A failure is left unreported: there is nowhere to show
  // it, the console has gone.
  void Write(std::string_view bytes) override { pending_.append(bytes); }
  void Flush() override {
    if (pending_.empty()) return;
    WriteAll(STDOUT_FILENO, pending_);
    pending_.clear();
  }

  bool Size(int* rows, int* columns) override {
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
      return false;
    }
    *rows = size.ws_row;
    *columns = size.ws_col;
    return true;
  }

  void EnterRawMode() override {
    if (rawModeActive || !InputIsTerminal()) return;
    if (tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    struct termios raw = savedMode;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    InstallRestoringHandlers();
    rawModeActive = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
      rawModeActive = 0;
      return;
    }
    int queued = 0;
    translatedLeft_ = ioctl(STDIN_FILENO, FIONREAD, &queued) == 0 ? queued : 0;
  }

  void RestoreMode() override {
    Flush();
    RestoreSavedMode();
    translatedLeft_ = 0;
  }

  Read ReadByte(int timeoutMs, unsigned char* byte) override {
    Flush();
    // A request to end (SIGTERM, SIGHUP, once caught) ends the input, bytes held or not: the
    // program stops taking keys and goes to its ending.
    if (EndingSignalArrived()) return Read::kEndingSignal;
    if (HoldsInput()) {
      *byte = static_cast<unsigned char>(held_[heldFrom_++]);
      return Read::kByte;
    }
    for (;;) {
      struct pollfd input[2] = {{STDIN_FILENO, POLLIN, 0}, {EndingSignalFd(), POLLIN, 0}};
      int ready = poll(input, EndingSignalFd() >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
      if (EndingSignalArrived()) return Read::kEndingSignal;
      if (ready < 0) {
        if (errno == EINTR) continue;
        return Read::kEnd;
      }
      if (ready == 0) return Read::kTimeout;
      ssize_t n = read(STDIN_FILENO, held_, InputIsTerminal() ? sizeof held_ : 1);
      if (n > 0) {
        for (ssize_t i = 0; i < n && translatedLeft_ > 0; ++i, --translatedLeft_) {
          held_[i] = static_cast<char>(
              UndoInputTranslation(static_cast<unsigned char>(held_[i]), savedMode.c_iflag));
        }
        heldFrom_ = 1;
        heldEnd_ = static_cast<size_t>(n);
        *byte = static_cast<unsigned char>(held_[0]);
        return Read::kByte;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return Read::kEnd;
    }
  }

  bool HoldsInput() override { return heldFrom_ < heldEnd_; }

  void DiscardInput() override {
    if (InputIsTerminal()) tcflush(STDIN_FILENO, TCIFLUSH);
    translatedLeft_ = 0;
    heldFrom_ = heldEnd_ = 0;
  }

 private:
  int inputIsTerminal_ = -1;  // not yet learnt
  int translatedLeft_ = 0;    // bytes still queued that were typed before raw mode was set
  char held_[256];            // read from standard input; given from heldFrom_ to heldEnd_
  size_t heldFrom_ = 0;
  size_t heldEnd_ = 0;
  std::string pending_;  // written and not yet handed to standard output
};

}  // namespace

std::unique_ptr<Terminal> MakePosixTerminal() { return std::make_unique<PosixTerminalImpl>(); }

}  // namespace tarvolin

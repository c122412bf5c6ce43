// The local console of a door whose standard input and output carry the caller: there is no
// keyboard, and what the console shows goes to standard error, unless standard error is the
// caller's own line too (the same terminal, pipe or socket), when it goes nowhere.
//
// What the console shows is gathered and written in one piece when the door is about to
// wait or to end (Flush, ReadByte, RestoreMode, the console's end), as the terminal console
// does, so a screenful costs one write rather than one per byte.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix.h"
#include "platform/posix/same_file.h"
#include "platform/posix/write_all.h"

namespace tarvolin {
namespace {

class ConsoleBesideCaller : public Terminal {
 public:
  bool InputIsTerminal() override { return false; }
  bool InputIsLive() override { return false; }
  bool OutputIsTerminal() override { return Shown() && isatty(STDERR_FILENO) == 1; }

  ~ConsoleBesideCaller() override { Flush(); }

  // A failure is left unreported: there is nowhere else to show it.
  void Write(std::string_view bytes) override {
    if (Shown()) pending_.append(bytes);
  }
  void Flush() override {
    if (pending_.empty()) return;
    WriteAll(STDERR_FILENO, pending_);
    pending_.clear();
  }

  bool Size(int* rows, int* columns) override {
    struct winsize size = {};
    if (!Shown() || ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
        size.ws_col == 0) {
      return false;
    }
    *rows = size.ws_row;
    *columns = size.ws_col;
    return true;
  }

  // Standard input is the caller's: the console neither sets its mode nor reads it.
  void EnterRawMode() override {}
  void RestoreMode() override { Flush(); }
  Read ReadByte(int, unsigned char*) override {
    Flush();
    return Read::kEnd;
  }
  bool HoldsInput() override { return false; }
  void DiscardInput() override {}

 private:
  // Whether standard error is a place of its own, apart from the caller's line.
  bool Shown() {
    if (shown_ < 0) {
      struct stat info;
      bool open = fstat(STDERR_FILENO, &info) == 0;
      shown_ = open && !SameOpenFile(STDERR_FILENO, STDIN_FILENO) &&
               !SameOpenFile(STDERR_FILENO, STDOUT_FILENO);
    }
    return shown_ == 1;
  }
  int shown_ = -1;
  std::string pending_;  // written and not yet handed to standard error
};

}  // namespace

std::unique_ptr<Terminal> MakePosixConsoleBesideCaller() {
  return std::make_unique<ConsoleBesideCaller>();
}

}  // namespace tarvolin

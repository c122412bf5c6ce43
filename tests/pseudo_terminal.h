// Test helper: a pseudo-terminal whose master side the test holds. Its slave side is a
// program's console (standard input and output) or its caller line (TARVOLIN_COM1).
#pragma once

#include <optional>
#include <string>

namespace tarvolin::testing {

// Milliseconds of the monotonic clock, for the tests' deadlines.
long long NowMs();

// What arrives on `fd` until `wanted` is among it (`wanted` empty: for the whole time), the
// other side closes, or `timeoutMs` has passed.
std::string ReadUntil(int fd, const std::string& wanted, int timeoutMs);

class PseudoTerminal {
 public:
  // How the slave side starts: raw (bytes pass unchanged both ways), or in the normal mode a
  // new terminal has, as a shell leaves it (line editing, echo, CR typed read as LF).
  enum class Mode { kRaw, kNormal };
  // Opens a new pair, the slave set to 80x25 (or the given size).
  explicit PseudoTerminal(int rows = 25, int columns = 80, Mode mode = Mode::kRaw);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }

  // Bytes the program has written so far, waiting up to `timeoutMs` until `wanted` appears
  // in everything read (`wanted` empty: just what arrives within the time). Kept in Output().
  bool WaitFor(const std::string& wanted, int timeoutMs);
  // Reads until nothing more arrives for `quietMs`, or `timeoutMs` has passed.
  void ReadQuiet(int quietMs, int timeoutMs);
  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  // Sends bytes as typed on the other end.
  void Type(const std::string& bytes);
  // Closes the master side: the program's end sees a hang-up.
  void HangUp();
  // Keeps a descriptor of the slave side open until HangUp, so that reading the master waits
  // for the program's first byte instead of finding the slave side closed (and retrying every
  // 10 ms) until the program has opened it: for measuring how soon that byte comes.
  void HoldSlaveOpen();
  // How many bytes a reader of the slave side could read now (in normal mode: those of whole
  // lines); -1 unless HoldSlaveOpen holds it.
  int ReadableOnSlave() const;
  // Whether the slave side is set for exclusive use (TIOCEXCL): later opens by users other
  // than root then fail with EBUSY, for as long as the master is open. Nothing when that cannot
  // be known: under an emulator that does not pass TIOCGEXCL through (qemu-user's does not).
  std::optional<bool> SlaveExclusive() const;

 private:
  bool ReadSome(int timeoutMs);
  int master_ = -1;
  int heldSlave_ = -1;
  std::string slavePath_;
  std::string output_;
};

}  // namespace tarvolin::testing

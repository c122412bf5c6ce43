// The process's standard input and output: the local console's keyboard and screen, or
// whatever they are redirected to.
#pragma once

#include <string_view>

namespace tarvolin {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Whether standard input / standard output is a terminal.
  virtual bool InputIsTerminal() = 0;
  virtual bool OutputIsTerminal() = 0;
  // Whether standard input is a live connection: a terminal or a socket, not a file, a pipe,
  // /dev/null or a closed descriptor.
  virtual bool InputIsLive() = 0;
  // Writes bytes to standard output, unchanged. They may be held back and written together
  // with later ones; Flush writes what is held, and so do ReadByte, RestoreMode and the
  // terminal's end, so nothing written is lost and everything shows before the program waits.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() = 0;
  // The terminal's rows and columns; false when they cannot be learnt.
  virtual bool Size(int* rows, int* columns) = 0;

  // Puts a terminal standard input into raw mode (no echo, no line editing, no signals from
  // keys, Ctrl+C arrives as a byte). RestoreMode puts back the mode found at EnterRawMode; it
  // is safe to call more than once, and from a signal handler.
  virtual void EnterRawMode() = 0;
  virtual void RestoreMode() = 0;

  enum class Read { kByte, kTimeout, kEnd, kEndingSignal };
  // Waits up to `timeoutMs` (negative: without limit) for one byte of standard input.
  // kEnd: standard input has ended (or failed) and will give nothing more. kEndingSignal:
  // the program has been asked to end (an ending signal caught); no more bytes are given. A
  // terminal's bytes are read as many at a time as have been typed; those not yet given are
  // held and given by the next calls without a wait.
  virtual Read ReadByte(int timeoutMs, unsigned char* byte) = 0;
  // True when bytes are held that ReadByte gives at once, without looking at standard input.
  virtual bool HoldsInput() = 0;
  // Drops whatever has been typed and not yet read.
  virtual void DiscardInput() = 0;
};

}  // namespace tarvolin

// The terminal settings of the caller's line while a transfer program runs behind the relay
// (posix_child_programs.cc), and putting them back after.
#pragma once

#include <termios.h>

namespace tarvolin {

// What SetLineForTransfer changed, for PutLineBack.
struct SavedLineMode {
  // Inherited terminals set raw: their descriptors and their settings before (the line's
  // input and output may be one terminal or two).
  int terminals[2] = {-1, -1};
  struct termios before[2] = {};
  // The own device whose CLOCAL was cleared, so that a carrier drop hangs it up; -1: none.
  int carrierWatched = -1;
};

// With `inherited` (standard input and output, a connection), each terminal among `lineIn` and
// `lineOut` is set to raw 8-bit mode at the speed it has, since the program, on its socket
// pair, cannot set it: echo, line editing, CR/LF changes and keyboard signals would corrupt the
// transfer. Else `lineIn` is a device this process opened: where it has modem lines and
// carrier is up, CLOCAL is cleared for the transfer, so that the kernel hangs the line up
// (end of file, EIO) when carrier drops; without carrier at the start (a cable without DCD) it
// stays set. No file flags are changed.
void SetLineForTransfer(int lineIn, int lineOut, bool inherited, SavedLineMode* saved);
// Puts back what SetLineForTransfer changed, except on a line that has hung up (`hungUp`),
// where nothing can be set.
void PutLineBack(const SavedLineMode& saved, bool hungUp);

}  // namespace tarvolin

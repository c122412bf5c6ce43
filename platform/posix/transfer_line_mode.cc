/*
 * Changes the line's terminal settings for a transfer and records each change that succeeded, so
 * that PutLineBack undoes just those. An inherited terminal has its whole settings saved and
 * restored, while an own device has a single flag cleared and set again.
 */
#include "platform/posix/transfer_line_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/posix/same_file.h"

namespace tarvolin {

void SetLineForTransfer(int lineIn, int lineOut, bool inherited, SavedLineMode* saved) {
  *saved = SavedLineMode{};
  if (!inherited) {
    int bits = 0;
    struct termios mode;
    if (ioctl(lineIn, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) &&
        tcgetattr(lineIn, &mode) == 0) {
      mode.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
      if (tcsetattr(lineIn, TCSANOW, &mode) == 0) saved->carrierWatched = lineIn;
    }
    return;
  }
  int count = 0;
  for (int fd : {lineIn, lineOut}) {
    // When both descriptors reach one terminal, a second pass would save the raw mode just set as
    // the settings to go back to.
    if (!isatty(fd) || (count == 1 && SameOpenFile(fd, saved->terminals[0]))) continue;
    struct termios mode;
    if (tcgetattr(fd, &mode) != 0) continue;
    struct termios raw = mode;
    cfmakeraw(&raw);  // leaves the speed as it is
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) continue;
    saved->terminals[count] = fd;
    saved->before[count] = mode;
    ++count;
  }
}

void PutLineBack(const SavedLineMode& saved, bool hungUp) {
  if (hungUp) return;
  for (int i = 0; i < 2; ++i) {
    if (saved.terminals[i] >= 0) tcsetattr(saved.terminals[i], TCSANOW, &saved.before[i]);
  }
  struct termios mode;
  if (saved.carrierWatched >= 0 && tcgetattr(saved.carrierWatched, &mode) == 0) {
    // Works on freshly read settings, so that other changes made during the transfer stay.
    mode.c_cflag |= CLOCAL;
    tcsetattr(saved.carrierWatched, TCSANOW, &mode);
  }
}

}  // namespace tarvolin

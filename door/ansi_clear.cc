/*
 * Writes the clear and its CR in two sends; an error raised by either reaches the caller.
 */
#include "door/ansi_clear.h"

namespace tarvolin {

void SendAnsiClearIfAnsi(CallerLine& line, const Text& ansiFlag) {
  if (ansiFlag != "1") return;
  line.SendText("\x1B[1J");
  line.SendLineEnd();
}

}  // namespace tarvolin

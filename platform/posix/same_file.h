// Whether two descriptors reach the same place: one terminal, or one file, pipe or socket.
#pragma once

namespace tarvolin {

// True when `a` and `b` are open on the same terminal device (by device number, so a second
// open of it counts) or on the same file, pipe or socket; false when either is not open.
bool SameOpenFile(int a, int b);

}  // namespace tarvolin

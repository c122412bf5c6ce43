/*
 * Caps the capacity of each read before passing it to the in-memory file system; selector 0
 * becomes SIZE_MAX, which shortens nothing.
 */
#include "fuzz/piecewise_files.h"

#include <algorithm>

namespace tarvolin {
ErrorNumber PiecewiseFiles::Read(FileHandle file, char* buffer, size_t capacity, size_t* got) {
  return FakeFileSystem::Read(file, buffer, std::min(capacity, pieceSize), got);
}

FuzzServices::FuzzServices(size_t pieceSize) { files.pieceSize = pieceSize; }

size_t PieceSizeOf(unsigned char selector) { return selector == 0 ? SIZE_MAX : selector; }

}  // namespace tarvolin

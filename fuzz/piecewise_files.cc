/*
 * Caps how many bytes one read of the in-memory files may return, and builds a platform that uses
 * such files in place of the plain fake ones.
 */
#include "fuzz/piecewise_files.h"

#include <algorithm>

namespace tarvolin {
namespace {

// Changes a copy, so the fake's own platform keeps its files.
Platform WithFiles(const Platform& platform, FileSystem* files) {
  Platform changed = platform;
  changed.files = files;
  return changed;
}

}  // namespace

ErrorNumber PiecewiseFiles::Read(FileHandle file, char* buffer, size_t capacity, size_t* got) {
  return FakeFileSystem::Read(file, buffer, std::min(capacity, pieceSize), got);
}

FuzzPlatform::FuzzPlatform(size_t pieceSize)
    : platform(WithFiles(fake.platform, &files)), installed(platform) {
  files.pieceSize = pieceSize;
}

size_t PieceSizeOf(unsigned char selector) { return selector == 0 ? SIZE_MAX : selector; }

}  // namespace tarvolin

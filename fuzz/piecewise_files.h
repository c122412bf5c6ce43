// The fuzz targets' platform: the in-memory fakes, with files that hand out their bytes in
// pieces of a chosen size, so that a reader meets the end of a read at every place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fake/fake_services.h"

namespace tarvolin {

class PiecewiseFiles : public FakeFileSystem {
 public:
  size_t pieceSize = SIZE_MAX;  // at most this many bytes per Read
  ErrorNumber Read(FileHandle file, char* buffer, size_t capacity, size_t* got) override;
};

// The fakes, with PiecewiseFiles to be handed in as the files.
struct FuzzServices {
  explicit FuzzServices(size_t pieceSize);
  FakeServices fake;
  PiecewiseFiles files;
};

// The piece size a fuzz input's selector byte stands for: 1 to 255 bytes, or 0 for whole reads.
size_t PieceSizeOf(unsigned char selector);

}  // namespace tarvolin

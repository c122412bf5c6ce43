/*
 * Runs a drop-file reader once over bytes held in a fake file system, turning an accepted runtime
 * error into an empty result and any other into a failed property.
 */
#include "fuzz/drop_file_reading.h"

#include <algorithm>

#include "common/errors.h"
#include "fuzz/piecewise_files.h"
#include "fuzz/property.h"

namespace tarvolin {

std::optional<DropInfo> ReadDropFileInPieces(DropFileReader read, const char* name,
                                             const std::string& bytes, size_t pieceSize,
                                             std::initializer_list<ErrorNumber> failures,
                                             const char* failuresProperty) {
  FuzzServices fuzz(pieceSize);
  fuzz.files.AddFile(std::string("/BBS/") + name, bytes);
  std::optional<DropInfo> info;
  try {
    info = read(fuzz.files, fuzz.fake.environment, std::string("C:\\BBS\\") + name);
  } catch (const RuntimeError& error) {
    Require(std::find(failures.begin(), failures.end(), error.number) != failures.end(),
            failuresProperty);
  }
  // Stands after the catch so that a reader which raised an accepted error must have closed its
  // file too.
  Require(fuzz.files.OpenCount() == 0, "the drop file is closed again");
  return info;
}

}  // namespace tarvolin

// The drop-file fuzz targets' one way of reading a drop file: laid in the fakes as C:\BBS\<name>,
// read with reads cut into pieces, and checked for what every drop-file reader owes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

#include "common/text.h"
#include "door/drop_info.h"
#include "platform/environment.h"
#include "platform/error_number.h"
#include "platform/file_system.h"

namespace tarvolin {

// A drop-file reader: what ReadDropFile and ReadDoor32Sys are.
using DropFileReader = DropInfo (*)(FileSystem& files, Environment& environment,
                                    const Text& path);

// Reads `bytes` with `read` as the file C:\BBS\<name>, whose reads hand out at most `pieceSize`
// bytes. Gives what was read, or nothing when the reading raised one of `failures`; any other
// error aborts naming `failuresProperty`, and so does a file left open.
std::optional<DropInfo> ReadDropFileInPieces(DropFileReader read, const char* name,
                                             const std::string& bytes, size_t pieceSize,
                                             std::initializer_list<ErrorNumber> failures,
                                             const char* failuresProperty);

}  // namespace tarvolin

// Files named by DOS paths: the name checks and the path mapping every file operation makes
// first, and opening a file for reading.
#pragma once

#include <string>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tarvolin {

// The host path of `dosPath` on `files`, the drives as `environment` maps them. Raises 52 "Bad file name or number" (empty), 64 "Bad file
// name" (a character DOS refuses), 68 "Device unavailable" (a relative path on a drive that
// does not exist) or 76 "Path not found" (no such directory).
std::string HostPathOf(const Text& dosPath, FileSystem& files, Environment& environment);

// Opens the existing file at `dosPath` for reading (FileSystem::OpenForReading) and gives its
// handle. Raises what HostPathOf raises and the open's errors: 53 "File not found", 75 for a
// directory or a file that may not be read, ...
FileHandle OpenForReading(const Text& dosPath, FileSystem& files, Environment& environment);

}  // namespace tarvolin

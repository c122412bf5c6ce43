// DOS paths (from the configuration and the drop file) and their host paths.
//
// `\` and `/` both separate directories. `X:` selects a drive: the host directory named by
// TARVOLIN_DRIVE_X, C: being "/" when that is unset and every other unset letter a drive that
// does not exist. A path without a drive is on the current drive, C:; a relative one is
// relative to the current directory, and one that starts with `/` is a host path as it stands.
// Each component matches a host name without regard to the case of a to z when no exact match
// exists, so PLAYER3.RST finds player3.rst.
#pragma once

#include <string>

#include "platform/environment.h"
#include "platform/error_number.h"
#include "platform/file_system.h"

namespace tarvolin {

// The name checks made on the DOS text before it reaches the file system: kNoError when the name
// may be opened, 52 "Bad file name or number" for an empty one, 64 "Bad file name" for one with a
// wildcard, a control byte, a double quote, one of + , : ; < = > [ ] |, or a colon anywhere but
// after a drive letter.
ErrorNumber CheckDosFileName(const std::string& dosPath);

struct HostPath {
  ErrorNumber error = kNoError;  // or 68 "Device unavailable" / 76 "Path not found"
  std::string path;              // the host path when error is kNoError
};

// The host path of a checked DOS path with every component as written, made without a look at
// the file system: what ResolveDosPath gives whenever all of them exist so. Fails only for the
// drive (68 or 76, as ResolveDosPath).
HostPath HostPathAsNamed(const std::string& dosPath, Environment& environment);

// The host path of a checked DOS path. A missing directory part gives 76; a relative path on
// a drive that does not exist 68, an absolute one 76. The last component need not exist.
HostPath ResolveDosPath(const std::string& dosPath, FileSystem& files, Environment& environment);

}  // namespace tarvolin

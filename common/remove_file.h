// Deleting a file named by a DOS path.
#pragma once

#include "common/text.h"

namespace tarvolin {

// Deletes the file. Raises the name and path errors of opening (52, 64, 68, 76), 53 "File not
// found" when there is no such file, 75 "Path/File access error" when the system refuses
// (a read-only file or directory, a directory of that name), 70 on a sharing violation or a
// write-protected disk.
void RemoveFile(const Text& dosPath);

}  // namespace tarvolin

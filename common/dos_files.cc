#include "common/dos_files.h"

#include "common/errors.h"
#include "platform/codecs/dos_path.h"

namespace tarvolin {

std::string HostPathOf(const Text& dosPath, FileSystem& files, Environment& environment) {
  if (ErrorNumber error = CheckDosFileName(dosPath)) RaiseError(error);
  HostPath host = ResolveDosPath(dosPath, files, environment);
  if (host.error) RaiseError(host.error);
  return host.path;
}

FileHandle OpenForReading(const Text& dosPath, FileSystem& files, Environment& environment) {
  if (ErrorNumber error = CheckDosFileName(dosPath)) RaiseError(error);
  // Opened as named first: when that works, the path is what matching letter case would have
  // given, found without a look-up per directory.
  FileHandle file = kNoFile;
  HostPath named = HostPathAsNamed(dosPath, environment);
  if (!named.error && files.OpenForReading(named.path, &file) == kNoError) return file;
  if (ErrorNumber error = files.OpenForReading(HostPathOf(dosPath, files, environment), &file)) {
    RaiseError(error);
  }
  return file;
}

}  // namespace tarvolin

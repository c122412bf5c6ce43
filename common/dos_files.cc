#include "common/dos_files.h"

#include "common/errors.h"
#include "platform/dos_path.h"

namespace tarvolin {

std::string HostPathOf(const Text& dosPath, FileSystem& files, Environment& environment) {
  if (ErrorNumber error = CheckDosFileName(dosPath)) RaiseError(error);
  HostPath host = ResolveDosPath(dosPath, files, environment);
  if (host.error) RaiseError(host.error);
  return host.path;
}

void RemoveFile(const Text& dosPath, FileSystem& files, Environment& environment) {
  if (ErrorNumber error = files.Remove(HostPathOf(dosPath, files, environment))) {
    RaiseError(error);
  }
}

}  // namespace tarvolin

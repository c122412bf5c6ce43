#include "common/dos_files.h"

#include "common/errors.h"
#include "platform/dos_path.h"
#include "platform/platform.h"

namespace tarvolin {

std::string HostPathOf(const Text& dosPath) {
  if (ErrorNumber error = CheckDosFileName(dosPath)) RaiseError(error);
  HostPath host = ResolveDosPath(dosPath, *Sys().files, *Sys().environment);
  if (host.error) RaiseError(host.error);
  return host.path;
}

void RemoveFile(const Text& dosPath) {
  if (ErrorNumber error = Sys().files->Remove(HostPathOf(dosPath))) RaiseError(error);
}

}  // namespace tarvolin

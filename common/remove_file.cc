/*
 * Checks the name, maps it to a host path and then deletes, raising the error of the first step
 * that fails.
 */
#include "common/remove_file.h"

#include "common/errors.h"
#include "platform/dos_path.h"
#include "platform/platform.h"

namespace tarvolin {

void RemoveFile(const Text& dosPath) {
  if (int error = CheckDosFileName(dosPath)) RaiseError(error);
  HostPath host = ResolveDosPath(dosPath, *Sys().files, *Sys().environment);
  if (host.error) RaiseError(host.error);
  if (int error = Sys().files->Remove(host.path)) RaiseError(error);
}

}  // namespace tarvolin

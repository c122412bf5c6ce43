// TARVOLIN.CFG as the set-up program writes it, replaced safely: the records go into a new
// file beside it, which takes the place of TARVOLIN.CFG in one step once it has been written
// and flushed to the disk whole. Until then, and after any ending that comes first (a break,
// a failure), TARVOLIN.CFG stays exactly as it was and the new file is removed. When
// TARVOLIN.CFG is a link, the file it points to is replaced and the link stays. A new file
// left by a run that was killed is removed by the next run.
#pragma once

#include <string>
#include <string_view>

#include "common/errors.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tarvolin {

class ConfigWriter {
 public:
  // TARVOLIN.CFG in the current directory of `files` (the drives as `environment` maps them).
  ConfigWriter(FileSystem& files, Environment& environment)
      : files_(files), environment_(environment) {}
  // Removes the new file unless Close has put it in place.
  ~ConfigWriter();
  ConfigWriter(const ConfigWriter&) = delete;
  ConfigWriter& operator=(const ConfigWriter&) = delete;

  // Checks that TARVOLIN.CFG may be replaced, without changing it, and starts the new file
  // beside it. Raises what creating TARVOLIN.CFG raises: 75 for a file or a directory that may
  // not be written, 70 on a write-protected disk or a sharing violation, 67 when the directory
  // is full or too many files are open, 53 when the host reports it as not found.
  void Create();
  // Adds one record: the text's bytes and CR LF, nothing else. Output is buffered, so 61
  // "Disk full" may come here or at Close; the new file is then removed.
  void WriteLine(std::string_view text);
  // Writes what is buffered, flushes the new file to the disk and renames it over
  // TARVOLIN.CFG. On a failure (61 "Disk full", ...) the new file is removed, TARVOLIN.CFG is
  // left as it was, and the error is raised. Closing a closed writer does nothing.
  void Close();

 private:
  // Removes the new file, if any is open; never fails.
  void Discard();
  // Discards, then raises `error` as from the place of the failing call.
  [[noreturn]] void Fail(ErrorNumber error, CallSite where = CallSite::Here());

  FileSystem& files_;
  Environment& environment_;
  std::string target_;   // host path of TARVOLIN.CFG
  std::string newPath_;  // host path of the new file while it is open
  FileHandle file_ = kNoFile;
  std::string buffer_;
};

}  // namespace tarvolin

// A sequential text file open for writing from its start, one line per WriteLine.
#pragma once

#include <string>

#include "common/text.h"
#include "platform/file_system.h"

namespace tarvolin {

class TextOutputFile {
 public:
  TextOutputFile() = default;
  ~TextOutputFile();
  TextOutputFile(const TextOutputFile&) = delete;
  TextOutputFile& operator=(const TextOutputFile&) = delete;

  // Creates the file, or replaces an existing one, so that after Close it holds exactly what
  // was written. Raises the name and path errors of TextInputFile::Open (52, 64, 68, 76), 75
  // or 70 for a file that may not be written, 67 when the directory is full or too many files
  // are open, 53 when the host reports it as not found.
  void Create(const Text& dosPath);
  // Writes the text's bytes and CR LF, nothing else. Output is buffered, so 61 "Disk full"
  // may come here or at Close.
  void WriteLine(std::string_view text);
  // Writes what is buffered and closes the file; nothing is appended. Raises 61 when the data
  // does not fit. Closing a closed file does nothing.
  void Close();

 private:
  void Flush();
  FileHandle file_ = kNoFile;
  int endingToken_ = 0;
  std::string buffer_;
};

}  // namespace tarvolin

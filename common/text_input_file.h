// A sequential text file open for reading: items (ReadItem) and whole lines (ReadLine).
//
// The end of data is the physical end of the file or its first 1Ah byte, whichever comes
// first; a 1Ah is never consumed, so every later read meets the end again. Reads go through a
// buffer: one system call per buffer, never one per byte.
#pragma once

#include <array>
#include <string_view>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tarvolin {

class TextInputFile {
 public:
  // A file of `files`, its DOS path mapped with the drives of `environment`.
  TextInputFile(FileSystem& files, Environment& environment)
      : files_(files), environment_(environment) {}
  ~TextInputFile();
  TextInputFile(const TextInputFile&) = delete;
  TextInputFile& operator=(const TextInputFile&) = delete;

  // Opens an existing file at its first byte. Raises 52 (empty name), 64 (bad name), 68
  // (relative path on a drive that does not exist), 76 (no such directory), 53 (no such file,
  // or any failure not listed), 75 (access denied) or 70 (sharing or lock violation).
  void Open(const Text& dosPath);

  // The next item of the comma- and line-delimited syntax. Raises 62 "Input past end of file"
  // when the end of data comes before the item's first byte.
  Text ReadItem();
  // ReadItem, its value compared with `text` and not kept: true when they are the same.
  bool ReadItemEquals(std::string_view text);
  // ReadItem, its value dropped.
  void SkipItem();

  // The next whole line: up to a CR LF, an LF or a CR, whichever comes first (so CR CR LF is a
  // line end and then an empty line), the line end not in the value, NULs dropped. Raises 62
  // at the end of data.
  Text ReadLine();

  // Closes the file; closing a closed file does nothing.
  void Close();

 private:
  static constexpr int kEndOfData = -1;
  int NextByte();
  // Reads the next buffer once the one before is used up: false at the end of data (the end
  // of the file, or a 1Ah met), which every later read meets again.
  bool Refill();
  int PeekByte();
  void PushBack(int byte);
  // Consumes and returns the buffered bytes ahead, up to the first for which `isStop` holds,
  // the end of the buffered data or `most` bytes; none while a byte is pushed back.
  template <typename IsStop>
  std::string_view TakeRun(size_t most, IsStop isStop);
  // When the next item is unquoted and lies whole in the buffer with its end (a comma, or a
  // CR and the byte after it), without a NUL or an LF: its value to *value, a view into the
  // buffer good until the next read, the item and its end (an LF after a CR too) consumed,
  // and true. Otherwise false, with nothing consumed.
  bool TakeWholeUnquotedItem(std::string_view* value);
  // ReadItem for any item, a byte at a time where it has to be.
  Text ReadItemByteByByte();

  FileSystem& files_;
  Environment& environment_;
  FileHandle file_ = kNoFile;
  std::array<char, 65536> buffer_;
  size_t position_ = 0;
  size_t filled_ = 0;
  size_t usable_ = 0;  // buffered bytes before the first 1Ah of the buffer, or all of them
  bool atEnd_ = false;
  int pushedBack_ = kEndOfData;
};

}  // namespace tarvolin

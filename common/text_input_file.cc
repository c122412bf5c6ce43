#include "common/text_input_file.h"

#include "common/ending.h"
#include "common/errors.h"
#include "common/dos_files.h"

#include <cstring>

namespace tarvolin {
namespace {

constexpr int kEndOfFileMark = 0x1A;

// The bytes one item or line has taken, kept or dropped. The dropped ones (NULs, the LFs
// inside an item) count toward the text limit as the kept ones do, so that endless NULs (a
// sparse file, a device) end with 5 "Illegal function call" as any over-long value does.
class TakenBytes {
 public:
  void Take() {
    if (++count_ > kMaxTextLength) RaiseError(kIllegalFunctionCall);
  }

  // Takes a run of bytes no longer than Room().
  void Take(size_t bytes) { count_ += bytes; }

  // How many more bytes can be taken before the limit.
  size_t Room() const { return kMaxTextLength - count_; }

 private:
  size_t count_ = 0;
};

}  // namespace

TextInputFile::~TextInputFile() { Close(); }

void TextInputFile::Open(const Text& dosPath) {
  if (file_ != kNoFile) Close();
  std::string hostPath = HostPathOf(dosPath, files_, environment_);
  FileHandle file = kNoFile;
  if (ErrorNumber error = files_.OpenForReading(hostPath, &file)) RaiseError(error);
  file_ = file;
  position_ = filled_ = usable_ = 0;
  atEnd_ = false;
  pushedBack_ = kEndOfData;
}

void TextInputFile::Close() {
  if (file_ == kNoFile) return;
  files_.Close(file_);
  file_ = kNoFile;
}

int TextInputFile::NextByte() {
  if (pushedBack_ != kEndOfData) {
    int byte = pushedBack_;
    pushedBack_ = kEndOfData;
    return byte;
  }
  if (atEnd_) return kEndOfData;
  if (position_ == usable_) {
    if (usable_ < filled_) {
      atEnd_ = true;  // the 1Ah, left unconsumed: every later read meets it again
      return kEndOfData;
    }
    size_t got = 0;
    ErrorNumber error = files_.Read(file_, buffer_.data(), buffer_.size(), &got);
    if (error == kAskedToEnd) EndProgram(EndingKind::kSignal);  // an ending signal: no read outlasts it
    if (error) RaiseError(error);
    position_ = 0;
    filled_ = got;
    const void* mark = std::memchr(buffer_.data(), kEndOfFileMark, got);
    usable_ = mark ? static_cast<size_t>(static_cast<const char*>(mark) - buffer_.data()) : got;
    if (usable_ == 0) {
      atEnd_ = true;
      return kEndOfData;
    }
  }
  return static_cast<unsigned char>(buffer_[position_++]);
}

template <typename IsStop>
std::string_view TextInputFile::TakeRun(size_t most, IsStop isStop) {
  if (pushedBack_ != kEndOfData) return {};
  size_t start = position_;
  size_t limit = usable_ - start < most ? usable_ : start + most;
  while (position_ < limit && !isStop(static_cast<unsigned char>(buffer_[position_]))) {
    ++position_;
  }
  return std::string_view(buffer_.data() + start, position_ - start);
}

int TextInputFile::PeekByte() {
  int byte = NextByte();
  PushBack(byte);
  return byte;
}

void TextInputFile::PushBack(int byte) { pushedBack_ = byte; }

Text TextInputFile::ReadItem() {
  int byte = NextByte();
  while (byte == ' ') byte = NextByte();
  if (byte == kEndOfData) RaiseError(kInputPastEndOfFile);

  Text value;
  TakenBytes taken;
  if (byte == '"') {
    for (byte = NextByte(); byte != '"' && byte != kEndOfData; byte = NextByte()) {
      taken.Take();
      if (byte != 0) value.push_back(static_cast<char>(byte));
      std::string_view run = TakeRun(taken.Room(), [](int b) { return b == '"' || b == 0; });
      taken.Take(run.size());
      value.append(run);
    }
    if (byte == kEndOfData) return value;
    byte = NextByte();
    while (byte == ' ') byte = NextByte();
    if (byte == '\r') {
      if (PeekByte() == '\n') NextByte();
    } else if (byte != ',' && byte != kEndOfData) {
      PushBack(byte);
    }
    return value;
  }

  Text collected;
  while (byte != ',' && byte != kEndOfData) {
    if (byte == '\r') {
      if (PeekByte() == '\n') NextByte();
      break;
    }
    if (byte == '\n') {
      // An LF does not end the item: it, the LFs after it and one CR after those are dropped
      // (NULs, dropped everywhere, do not separate them).
      do {
        taken.Take();
        byte = NextByte();
      } while (byte == '\n' || byte == 0);
      if (byte == '\r') {
        taken.Take();
        byte = NextByte();
      }
      continue;
    }
    taken.Take();
    if (byte != 0) collected.push_back(static_cast<char>(byte));
    std::string_view run = TakeRun(taken.Room(), [](int b) {
      return b == ',' || b == '\r' || b == '\n' || b == 0;
    });
    taken.Take(run.size());
    collected.append(run);
    byte = NextByte();
  }

  size_t start = 0;
  while (start < collected.size() && (collected[start] == ' ' || collected[start] == '\t')) {
    ++start;
  }
  if (start == collected.size()) return value;
  if (collected[start] == '"') {
    size_t close = collected.find('"', start + 1);
    return collected.substr(start + 1, close == Text::npos ? Text::npos : close - start - 1);
  }
  size_t end = collected.size();
  while (collected[end - 1] == ' ') --end;
  if (start > 0) return collected.substr(start, end - start);
  collected.resize(end);
  return collected;
}

Text TextInputFile::ReadLine() {
  int byte = NextByte();
  if (byte == kEndOfData) RaiseError(kInputPastEndOfFile);
  Text line;
  TakenBytes taken;
  bool afterLineFeed = false;
  for (; byte != kEndOfData; byte = NextByte()) {
    if (byte == '\r') {
      if (afterLineFeed) {
        // One CR straight after LFs stays in the value; a further CR ends the line.
        afterLineFeed = false;
        taken.Take();
        line.push_back('\r');
        continue;
      }
      if (PeekByte() == '\n') NextByte();
      break;
    }
    afterLineFeed = byte == '\n' || (afterLineFeed && byte == 0);
    taken.Take();
    if (byte != 0) line.push_back(static_cast<char>(byte));
    if (!afterLineFeed) {
      std::string_view run =
          TakeRun(taken.Room(), [](int b) { return b == '\r' || b == '\n' || b == 0; });
      taken.Take(run.size());
      line.append(run);
    }
  }
  return line;
}

}  // namespace tarvolin

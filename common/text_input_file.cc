#include "common/text_input_file.h"

#include "common/ending.h"
#include "common/errors.h"
#include "common/dos_files.h"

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
  position_ = filled_ = 0;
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
  if (position_ == filled_) {
    size_t got = 0;
    ErrorNumber error = files_.Read(file_, buffer_.data(), buffer_.size(), &got);
    if (error == kAskedToEnd) EndProgram(EndingKind::kSignal);  // an ending signal: no read outlasts it
    if (error) RaiseError(error);
    position_ = 0;
    filled_ = got;
    if (got == 0) {
      atEnd_ = true;
      return kEndOfData;
    }
  }
  int byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == kEndOfFileMark) {
    atEnd_ = true;  // left unconsumed: every later read meets it again
    return kEndOfData;
  }
  ++position_;
  return byte;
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
    byte = NextByte();
  }

  size_t start = collected.find_first_not_of(" \t");
  if (start == Text::npos) return value;
  if (collected[start] == '"') {
    size_t close = collected.find('"', start + 1);
    return collected.substr(start + 1, close == Text::npos ? Text::npos : close - start - 1);
  }
  size_t end = collected.find_last_not_of(' ');
  return collected.substr(start, end + 1 - start);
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
  }
  return line;
}

}  // namespace tarvolin

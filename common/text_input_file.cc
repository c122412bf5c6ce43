#include "common/text_input_file.h"

#include "common/ending.h"
#include "common/errors.h"
#include "common/dos_files.h"

#include <bit>
#include <cstdint>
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

// An unquoted item's value within the bytes it took: blanks and tabs before it and blanks
// after it removed; when a double quote comes first after those, the bytes between it and the
// next.
std::string_view TrimmedItem(std::string_view collected) {
  size_t start = 0;
  while (start < collected.size() && (collected[start] == ' ' || collected[start] == '\t')) {
    ++start;
  }
  if (start == collected.size()) return {};
  if (collected[start] == '"') {
    size_t close = collected.find('"', start + 1);
    return collected.substr(start + 1, close == Text::npos ? Text::npos : close - start - 1);
  }
  size_t end = collected.size();
  while (collected[end - 1] == ' ') --end;
  return collected.substr(start, end - start);
}

// The bytes that end an unquoted item (a comma, a CR) or that the byte-by-byte reading takes
// apart (an LF, a NUL).
bool BreaksAnItem(char c) { return c == ',' || c == '\r' || c == '\n' || c == '\0'; }

// How many of the eight bytes at `bytes` come before the first that is ',' or below, as every
// byte for which BreaksAnItem holds is; 8 when there is none. The eight are looked at
// together, as one 64-bit word whose lowest byte is the first.
size_t BytesAboveCommaOfEight(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  uint64_t word = uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 |
                  uint64_t{b[3]} << 24 | uint64_t{b[4]} << 32 | uint64_t{b[5]} << 40 |
                  uint64_t{b[6]} << 48 | uint64_t{b[7]} << 56;
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  // Marks the high bit of the first byte below ',' + 1; bytes after that one may be marked
  // wrongly (a borrow), bytes before it never are, nor bytes from 80h up.
  uint64_t marks = (word - kOnes * (',' + 1)) & ~word & kHighs;
  return marks == 0 ? 8 : static_cast<size_t>(std::countr_zero(marks)) / 8;
}

}  // namespace

TextInputFile::~TextInputFile() { Close(); }

void TextInputFile::Open(const Text& dosPath) {
  if (file_ != kNoFile) Close();
  file_ = OpenForReading(dosPath, files_, environment_);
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
  if (atEnd_ || (position_ == usable_ && !Refill())) return kEndOfData;
  return static_cast<unsigned char>(buffer_[position_++]);
}

bool TextInputFile::Refill() {
  if (usable_ < filled_) {
    atEnd_ = true;  // the 1Ah, left unconsumed: every later read meets it again
    return false;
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
    return false;
  }
  return true;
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

bool TextInputFile::TakeWholeUnquotedItem(std::string_view* value) {
  if (pushedBack_ != kEndOfData || atEnd_ || (position_ == usable_ && !Refill())) return false;
  const char* data = buffer_.data();
  size_t start = position_;
  while (start < usable_ && data[start] == ' ') ++start;
  if (start == usable_ || data[start] == '"') return false;
  // The end is looked for no further than one byte past the text limit, so that a value too
  // long is left to the byte-by-byte reading, which raises 5 at the same byte.
  size_t limit = usable_ - start > kMaxTextLength ? start + kMaxTextLength + 1 : usable_;
  size_t end = start;
  while (end < limit && !BreaksAnItem(data[end])) {
    size_t plain = end + 8 <= limit ? BytesAboveCommaOfEight(data + end) : 0;
    end += plain == 0 ? 1 : plain;
  }
  if (end == limit || (data[end] != ',' && data[end] != '\r')) return false;
  // A CR that ends the buffered data is left to the byte-by-byte reading, which looks for
  // an LF after it in the next read.
  if (data[end] == '\r' && end + 1 == usable_) return false;
  std::string_view item(data + start, end - start);
  // Most items need no trimming: look before calling for it.
  if (!item.empty() && (item.front() == '\t' || item.back() == ' ')) item = TrimmedItem(item);
  *value = item;
  position_ = end + 1;
  if (data[end] == '\r' && data[position_] == '\n') ++position_;
  return true;
}

Text TextInputFile::ReadItem() {
  std::string_view item;
  if (TakeWholeUnquotedItem(&item)) return Text(item);
  return ReadItemByteByByte();
}

bool TextInputFile::ReadItemEquals(std::string_view text) {
  std::string_view item;
  if (TakeWholeUnquotedItem(&item)) return item == text;
  return ReadItemByteByByte() == text;
}

void TextInputFile::SkipItem() {
  std::string_view item;
  if (!TakeWholeUnquotedItem(&item)) ReadItemByteByByte();
}

Text TextInputFile::ReadItemByteByByte() {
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
  return Text(TrimmedItem(collected));
}

Text TextInputFile::ReadLine() {
  int byte = NextByte();
  if (byte == kEndOfData) RaiseError(kInputPastEndOfFile);
  Text line;
  TakenBytes taken;
  for (; byte != kEndOfData && byte != '\n'; byte = NextByte()) {
    if (byte == '\r') {
      if (PeekByte() == '\n') NextByte();
      break;
    }
    taken.Take();
    if (byte != 0) line.push_back(static_cast<char>(byte));
    std::string_view run =
        TakeRun(taken.Room(), [](int b) { return b == '\r' || b == '\n' || b == 0; });
    taken.Take(run.size());
    line.append(run);
  }
  return line;
}

}  // namespace tarvolin

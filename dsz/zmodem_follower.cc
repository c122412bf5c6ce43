#include "dsz/zmodem_follower.h"

#include <charconv>
#include <utility>

#include "common/hex_digit.h"

namespace tarvolin {
namespace {

constexpr unsigned char kZpad = '*';
constexpr unsigned char kZdle = 0x18;  // also CAN
constexpr int kZfile = 4;
constexpr int kZskip = 5;
constexpr int kZfin = 8;
constexpr int kZdata = 10;
constexpr unsigned char kZcrcg = 'i';

// The frame types whose header data subpackets follow: ZSINIT, ZFILE, ZDATA, ZCOMMAND.
bool HasData(int frameType) {
  return frameType == 2 || frameType == 4 || frameType == 10 || frameType == 18;
}

}  // namespace

bool ZmodemFrameReader::InFileData() const {
  return frameType_ == kZdata &&
         (state_ == State::kData || state_ == State::kDataZdle || state_ == State::kDataCrc);
}

void ZmodemFrameReader::HeaderDone(int frameType) {
  done_ = frameType;
  ++stops_;
  state_ = HasData(frameType) ? State::kData : State::kBetween;
  if (frameType == kZfile) fileInfo_.clear();
}

void ZmodemFrameReader::DataByte(unsigned char byte) {
  if (frameType_ == kZfile && fileInfo_.size() < kLongestFileInfo) {
    fileInfo_ += static_cast<char>(byte);
  }
}

void ZmodemFrameReader::ByteOfBinary(unsigned char byte) {
  if (state_ == State::kBinary && frameType_ < 0) frameType_ = byte;
  if (--left_ > 0) return;
  if (state_ == State::kBinary) {
    HeaderDone(frameType_);
  } else {  // the CRC of a subpacket
    state_ = lastSubpacket_ ? State::kBetween : State::kData;
    // A ZFILE's data is one subpacket; what may follow it is not the file's information.
    if (frameType_ == kZfile) {
      fileInfoDone_ = true;
      frameType_ = -1;
    }
  }
}

int ZmodemFrameReader::Read(unsigned char byte) {
  done_ = -1;
  fileInfoDone_ = false;
  switch (state_) {
    case State::kBetween:
      if (byte == kZpad) state_ = State::kPad;
      break;
    case State::kPad:
      if (byte == kZdle) {
        state_ = State::kPadZdle;
      } else if (byte != kZpad) {
        state_ = State::kBetween;
      }
      break;
    case State::kPadZdle:
      frameType_ = -1;
      escaped_ = false;
      if (byte == 'A' || byte == 'C') {
        crcBytes_ = byte == 'A' ? 2 : 4;
        left_ = 5 + crcBytes_;  // type, four bytes of position or flags, the CRC
        state_ = State::kBinary;
      } else if (byte == 'B') {
        crcBytes_ = 2;
        left_ = 14;  // type, four bytes and a 16-bit CRC, each as two hex digits
        state_ = State::kHex;
      } else {
        state_ = byte == kZpad ? State::kPad : State::kBetween;
      }
      break;
    case State::kHex: {
      int digit = HexDigitValue(byte);
      if (digit < 0) {  // not a header after all
        state_ = State::kBetween;
        break;
      }
      if (left_ == 14) frameType_ = digit << 4;
      if (left_ == 13) frameType_ |= digit;
      if (--left_ == 0) HeaderDone(frameType_);
      break;
    }
    case State::kBinary:
    case State::kDataCrc:
      if (escaped_) {
        escaped_ = false;
        if (byte == kZdle) {  // CAN CAN: no escape, the session is being aborted
          state_ = State::kBetween;
          ++stops_;
          break;
        }
        // ZRUB0 and ZRUB1 stand for 7Fh and FFh; every other escape flips bit 6.
        ByteOfBinary(byte == 'l' ? 0x7F : byte == 'm' ? 0xFF : byte ^ 0x40);
      } else if (byte == kZdle) {
        escaped_ = true;
      } else {
        ByteOfBinary(byte);
      }
      break;
    // In a data subpacket every ZDLE begins either an escaped byte or the subpacket's end, so
    // nothing in it can begin a header: ZPAD ZDLE 'B' "08..." there is file data (2Ah 02h
    // "08...") from a sender that escapes control bytes. Headers are looked for between frames
    // only.
    case State::kData:
      if (byte == kZdle) {
        state_ = State::kDataZdle;
      } else {
        DataByte(byte);
      }
      break;
    case State::kDataZdle:
      if (byte >= 'h' && byte <= 'k') {  // ZCRCE, ZCRCG, ZCRCQ, ZCRCW
        lastSubpacket_ = byte == 'h' || byte == 'k';
        if (byte != kZcrcg) ++stops_;
        left_ = crcBytes_;
        escaped_ = false;
        state_ = State::kDataCrc;
      } else if (byte == kZdle) {
        state_ = State::kBetween;
        ++stops_;
      } else {
        DataByte(byte == 'l' ? 0x7F : byte == 'm' ? 0xFF : byte ^ 0x40);
        state_ = State::kData;
      }
      break;
  }
  return done_;
}

size_t ZmodemFrameReader::SkipPlainData(std::string_view bytes) {
  if (state_ != State::kData || frameType_ == kZfile) return 0;
  // Up to the first ZDLE that is not the escape of one data byte: the subpacket's end, a CAN
  // CAN, or one whose next byte has not come yet.
  size_t plain = 0;
  for (;;) {
    size_t zdle = bytes.find(static_cast<char>(kZdle), plain);
    if (zdle == std::string_view::npos) {
      plain = bytes.size();
      break;
    }
    plain = zdle;
    if (zdle + 1 == bytes.size()) break;
    auto next = static_cast<unsigned char>(bytes[zdle + 1]);
    if ((next >= 'h' && next <= 'k') || next == kZdle) break;
    plain = zdle + 2;
  }
  if (plain > 0) {
    done_ = -1;
    fileInfoDone_ = false;
  }
  return plain;
}

AnnouncedFile ReadAnnouncedFile(std::string_view fileInfo) {
  AnnouncedFile file;
  size_t end = fileInfo.find('\0');
  file.name = std::string(fileInfo.substr(0, end));
  if (end == std::string_view::npos) return file;
  std::string_view rest = fileInfo.substr(end + 1);
  uint64_t size = 0;
  auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
  if (error == std::errc() && stop != rest.data()) file.size = size;
  return file;
}

void ZmodemFollower::FromCaller(std::string_view data) {
  uint64_t stops = caller_.Stops();
  while (!data.empty()) {
    // A file's data passes in runs up to its end: a run ends with a byte that is no CAN (a
    // data byte, or the escaped byte after a ZDLE, never a second CAN), so no row of CANs
    // goes on past it.
    size_t plain = caller_.SkipPlainData(data);
    if (plain > 0) {
      cansInARow_ = 0;
      data.remove_prefix(plain);
      continue;
    }
    CallerByte(static_cast<unsigned char>(data.front()));
    data.remove_prefix(1);
  }
  callerStreaming_ = upload_ && !callerAborted_ && caller_.Stops() == stops && caller_.InFileData();
}

void ZmodemFollower::CallerByte(unsigned char byte) {
  cansInARow_ = byte == kZdle ? cansInARow_ + 1 : 0;
  if (cansInARow_ >= 5) callerAborted_ = true;
  if (upload_ && senderFinished_ && byte == 'O' && caller_.BetweenFrames()) callerSaidO_ = true;
  int frameType = caller_.Read(byte);
  if (frameType == kZfin) senderFinished_ = true;
  if (frameType == kZskip && !upload_) callerSkipped_ = true;
  if (upload_ && caller_.FileInfoDone()) {
    AnnouncedFile file = ReadAnnouncedFile(caller_.FileInfo());
    // A sender offers a file again with the same header when the receiver is slow to
    // answer: that is still one file.
    if (callersFiles_.empty() || callersFiles_.back().name != file.name ||
        callersFiles_.back().size != file.size) {
      callersFiles_.push_back(std::move(file));
    }
  }
}

void ZmodemFollower::FromProgram(std::string_view data, int64_t nowMs) {
  // Only rz's answer to the sender's ZFIN is looked for; what sz sends (a whole file) is not
  // read at all.
  if (!upload_) return;
  for (char c : data) {
    if (program_.Read(static_cast<unsigned char>(c)) == kZfin && senderFinished_ &&
        receiverFinishedMs_ < 0) {
      receiverFinishedMs_ = nowMs;
    }
  }
}

int64_t ZmodemFollower::WakeAtMs() const {
  if (receiverFinishedMs_ < 0 || callerSaidO_ || gaveOO_) return -1;
  return receiverFinishedMs_ + 500;
}

void ZmodemFollower::AtTime(int64_t nowMs, std::string* toProgram) {
  int64_t wake = WakeAtMs();
  if (wake < 0 || nowMs < wake) return;
  toProgram->append("OO");
  gaveOO_ = true;
}

}  // namespace tarvolin

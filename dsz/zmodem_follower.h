// Follows a ZModem session in the bytes the relay passes, just far enough to see how it ends:
// the sender's ZFIN, the receiver's ZFIN in answer and the sender's closing "OO", the caller's
// abort and its skip of a file, and what the caller's ZFILE headers announce (name, size).
// Nothing else of the protocol is read, and no byte that passes is changed.
//
// Why: rz, once it has answered the sender's ZFIN, waits 3 x 10 s for the sender's "OO",
// which many callers' programs lose as they end (they flush the line). The file is complete by
// then, so for an upload the follower gives rz that "OO" itself when the caller's has not come
// half a second after rz's ZFIN.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

// One direction's bytes read as ZModem frames: the headers (binary with a 16- or 32-bit CRC,
// or hex) and, after the headers that have them, the data subpackets, so that a byte run in
// file data is never taken for a header.
class ZmodemFrameReader {
 public:
  // Reads one byte; returns the frame type of a header that it completes, or -1.
  int Read(unsigned char byte);
  // Reads at once the leading bytes of `bytes` that Read would only pass by: inside a data
  // subpacket of any frame but a ZFILE, data bytes and escaped data bytes (ZDLE and the byte
  // after it, which is neither a subpacket's end nor a CAN). Returns how many; 0 when the
  // reader is elsewhere or `bytes` begins with anything else.
  size_t SkipPlainData(std::string_view bytes);
  // True while the reader stands between frames: outside every header and data subpacket.
  bool BetweenFrames() const { return state_ == State::kBetween; }
  // True while the reader stands inside the data subpackets of a ZDATA frame (a file's data).
  bool InFileData() const;
  // How often the reader has come to a place where the sender may wait for an answer or the
  // stream of a file's data is broken off: a header read whole, a subpacket's end other than
  // ZCRCG (ZCRCE, ZCRCQ, ZCRCW), a CAN CAN.
  uint64_t Stops() const { return stops_; }
  // True when the byte just read ended the data subpacket of a ZFILE header: FileInfo then
  // holds its data (escapes undone), at most kLongestFileInfo bytes of it.
  bool FileInfoDone() const { return fileInfoDone_; }
  const std::string& FileInfo() const { return fileInfo_; }

  static constexpr size_t kLongestFileInfo = 16384;

 private:
  enum class State : uint8_t {
    kBetween,     // outside any frame
    kPad,         // after one or more ZPAD
    kPadZdle,     // after ZPAD ZDLE: the header's format comes next
    kBinary,      // in a binary header's type, data and CRC bytes
    kHex,         // in a hex header's hex digits
    kData,        // in a data subpacket
    kDataZdle,    // after a ZDLE in a data subpacket
    kDataCrc,     // in the CRC after a data subpacket's end
  };
  // A binary header's or subpacket CRC's byte has been read whole (escapes undone).
  void ByteOfBinary(unsigned char byte);
  void HeaderDone(int frameType);
  // A data byte of a subpacket (escapes undone).
  void DataByte(unsigned char byte);

  State state_ = State::kBetween;
  bool escaped_ = false;    // a ZDLE came inside a header or a CRC: the next byte is escaped
  int left_ = 0;            // bytes still to come of the header or the CRC
  int crcBytes_ = 2;        // the CRC length of the frame being read (2, or 4 for ZBIN32)
  int frameType_ = -1;      // the type of the header being read
  bool lastSubpacket_ = false;  // the CRC being read ends the frame (ZCRCE, ZCRCW)
  int done_ = -1;           // the header completed by the byte just read
  uint64_t stops_ = 0;
  std::string fileInfo_;    // the data of the current or last ZFILE's subpacket
  bool fileInfoDone_ = false;
};

// What a sender told of a file in its ZFILE header: the name and, when it gave one, the size.
struct AnnouncedFile {
  std::string name;
  std::optional<uint64_t> size;
};

// The name and size in the data of a ZFILE header: the name up to its NUL, then the size in
// decimal when digits follow.
AnnouncedFile ReadAnnouncedFile(std::string_view fileInfo);

class ZmodemFollower {
 public:
  // `upload`: the caller sends and rz receives; otherwise sz sends to the caller, and nothing
  // is ever given to sz.
  explicit ZmodemFollower(bool upload) : upload_(upload) {}

  // `data` came from the caller (after Telnet is undone).
  void FromCaller(std::string_view data);
  // `data` came from the program (before Telnet is applied) at `nowMs`.
  void FromProgram(std::string_view data, int64_t nowMs);
  // When the program is to be given the sender's "OO" (AtTime), or -1 for never: half a second
  // after rz answered the caller's ZFIN, unless an "O" has come from the caller since its
  // ZFIN, or the "OO" was given already.
  int64_t WakeAtMs() const;
  // Appends "OO" to *toProgram once, when WakeAtMs has come by `nowMs`.
  void AtTime(int64_t nowMs, std::string* toProgram);

  // The caller sent the ZModem abort: five or more CAN in a row (valid data never has two,
  // as every CAN in it is the ZDLE of an escape).
  bool CallerAborted() const { return callerAborted_; }
  // The follower gave rz the "OO".
  bool GaveClosingOO() const { return gaveOO_; }
  // True when the bytes of the last FromCaller, in an upload, were all a file's data streamed
  // in subpackets that ask for no answer (ZCRCG), the caller still in the middle of it: rz
  // may then be given them a little later, together with what follows.
  bool CallerStreaming() const { return callerStreaming_; }
  // The caller's program skipped the file sz offered (it answered with ZSKIP).
  bool CallerSkipped() const { return callerSkipped_; }
  // The files the caller offered in an upload, in the order of their ZFILE headers (a header
  // sent again for the same file adds none).
  const std::vector<AnnouncedFile>& CallersFiles() const { return callersFiles_; }

 private:
  // One byte from the caller.
  void CallerByte(unsigned char byte);

  bool upload_;
  ZmodemFrameReader caller_;
  ZmodemFrameReader program_;
  int cansInARow_ = 0;
  bool callerAborted_ = false;
  bool callerStreaming_ = false;
  bool senderFinished_ = false;  // the caller's ZFIN has come (upload)
  bool callerSaidO_ = false;     // an "O" came from the caller between frames after that
  int64_t receiverFinishedMs_ = -1;  // when rz answered with its ZFIN; -1: not yet
  bool gaveOO_ = false;
  bool callerSkipped_ = false;
  std::vector<AnnouncedFile> callersFiles_;
};

}  // namespace tarvolin

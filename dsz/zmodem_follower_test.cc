#include "dsz/zmodem_follower.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvolin {
namespace {

using namespace std::string_literals;

// Headers as lrzsz writes them: hex ones, and binary ones with a 16-bit (A) or 32-bit (C) CRC.
const std::string kHexZrqinit = "**\x18" "B00000000000000\r\x8a\x11"s;
const std::string kHexZrinit = "**\x18" "B0100000023be50\r\x8a\x11"s;
const std::string kHexZfin = "**\x18" "B0800000000022d\r\x8a"s;
const std::string kBinaryZfin = "*\x18" "A\x08\x00\x00\x00\x00\x02\x2d"s;
const std::string kBinary32Zfin = "*\x18" "C\x08\x00\x00\x00\x00\x11\x22\x33\x44"s;
// A binary ZFIN whose CRC holds an "O": part of the header, not the sender's "OO".
const std::string kZfinWithOInItsCrc = "*\x18" "A\x08\x00\x00\x00\x00OO"s;
// A file offered and sent in one frame whose data holds escaped bytes (ZDLE, XON) and "O"s,
// ended with ZCRCE, then ZEOF: what comes before the sender's ZFIN.
const std::string kFileSent =
    "*\x18" "C\x04\x00\x00\x00\x00\x01\x02\x03\x04" "PLAYER3.TRN\x00" "12 0 0\x00"s +
    "\x18" "k\x0a\x0b\x0c\x0d\x11"s +
    "*\x18" "C\x0a\x00\x00\x00\x00\x01\x02\x03\x04" "OOPS\x18X\x18Q*\x18" "B08O"s +
    "\x18h\x18X\x01\x02\x03"s +
    "*\x18" "C\x0b\x0c\x00\x00\x00\x05\x06\x07\x08"s;
// A data subpacket that holds what looks like a ZFIN header and has not ended yet: a sender
// escaping control bytes sends 2Ah 02h "08..." as "*" ZDLE "B08...", and 2Ah 01h 08h as
// "*" ZDLE "A" ZDLE "H".
const std::string kZfinLikeData =
    "*\x18" "C\x0a\x00\x00\x00\x00\x01\x02\x03\x04"s + "**\x18" "B0800000000022d\r\x8a"s +
    "*\x18" "A\x18" "H\x00\x00\x00\x00\x02\x2d"s;

TEST(ZmodemFollower, GivesRzTheSendersLostOOHalfASecondAfterItsZfin) {
  struct Case {
    const char* name;
    bool upload;
    std::string callerBefore;  // from the caller before rz's ZFIN
    std::string program;       // from rz (sz in a download), its last bytes at 10000 ms
    std::string callerAfter;   // from the caller after that, at 10100 ms
    int64_t wakeAtMs;          // what WakeAtMs asks for at the end; -1: none
  } cases[] = {
      {"HexZfin", true, kHexZrqinit + kFileSent + kHexZfin, kHexZrinit + kHexZfin, "", 10500},
      {"BinaryZfin", true, kFileSent + kBinaryZfin, kHexZfin, "", 10500},
      {"Binary32Zfin", true, kFileSent + kBinary32Zfin, kHexZfin, "", 10500},
      {"OInTheZfinsCrc", true, kFileSent + kZfinWithOInItsCrc, kHexZfin, "", 10500},
      {"ZfinFromASenderEscapingControlBytes", true,
       kFileSent + "*\x18" "A\x18H\x18@\x18@\x18@\x18@\x18" "B-"s, kHexZfin, "", 10500},
      {"ZfinAgainAfterAGarbledOne", true, kFileSent + "**\x18" "B08zz" + kHexZfin, kHexZfin, "",
       10500},
      {"OOAfterRzsZfin", true, kFileSent + kHexZfin, kHexZfin, "OO", -1},
      {"OOBeforeRzsZfin", true, kFileSent + kHexZfin + "OO", kHexZfin, "", -1},
      {"OneO", true, kFileSent + kHexZfin, kHexZfin, "O", -1},
      {"NoZfinFromTheSender", true, kHexZrqinit + kFileSent, kHexZfin, "", -1},
      {"ZfinLikeBytesInData", true, kZfinLikeData, kHexZfin, "", -1},
      {"RzHasNotAnswered", true, kFileSent + kHexZfin, kHexZrinit, "", -1},
      {"Download", false, kHexZrinit + kHexZfin, kFileSent + kHexZfin, "", -1},
  };
  for (const Case& c : cases) {
    for (bool byteByByte : {false, true}) {
      std::string name = std::string(c.name) + (byteByByte ? ", a byte at a time" : "");
      ZmodemFollower follower(c.upload);
      auto feed = [&](const std::string& bytes, auto into) {
        if (!byteByByte) return into(bytes);
        for (char byte : bytes) into(std::string(1, byte));
      };
      feed(c.callerBefore, [&](const std::string& b) { follower.FromCaller(b); });
      feed(c.program, [&](const std::string& b) { follower.FromProgram(b, 10000); });
      feed(c.callerAfter, [&](const std::string& b) { follower.FromCaller(b); });
      EXPECT_EQ(follower.WakeAtMs(), c.wakeAtMs) << name;

      std::string toProgram;
      follower.AtTime(10499, &toProgram);
      EXPECT_EQ(toProgram, "") << name << ": not before its time";
      follower.AtTime(10500, &toProgram);
      follower.AtTime(20500, &toProgram);
      EXPECT_EQ(toProgram, c.wakeAtMs < 0 ? "" : "OO") << name;
      EXPECT_EQ(follower.GaveClosingOO(), c.wakeAtMs >= 0) << name;
      EXPECT_EQ(follower.WakeAtMs(), -1) << name << ": once only";
      EXPECT_FALSE(follower.CallerAborted()) << name;
    }
  }
}

TEST(ZmodemFollower, TellsTheCallersAbortFromCansInData) {
  struct Case {
    const char* name;
    std::vector<std::string> fromCaller;
    bool aborted;
  } cases[] = {
      {"EightCansAndBackspaces", {kFileSent + std::string(8, '\x18') + std::string(8, '\b')}, true},
      {"FiveCans", {std::string(5, '\x18')}, true},
      {"FiveCansSplit", {"\x18\x18", "\x18", "\x18\x18"}, true},
      {"FourCans", {std::string(4, '\x18') + "x"}, false},
      {"FourAndFour", {std::string(4, '\x18') + "X" + std::string(4, '\x18')}, false},
      {"EscapedZdlesInData",
       {"*\x18" "C\x0a\x00\x00\x00\x00\x01\x02\x03\x04\x18X\x18X\x18X\x18X\x18X"s},
       false},
  };
  for (const Case& c : cases) {
    for (bool upload : {true, false}) {
      ZmodemFollower follower(upload);
      for (const std::string& piece : c.fromCaller) follower.FromCaller(piece);
      EXPECT_EQ(follower.CallerAborted(), c.aborted) << c.name;
      EXPECT_EQ(follower.WakeAtMs(), -1) << c.name;
    }
  }
}

// What the caller's ZFILE headers announce, escapes undone, and its ZSKIP of sz's offer.
TEST(ZmodemFollower, ReadsTheCallersFileHeadersAndSkip) {
  const std::string zfile = "*\x18" "C\x04\x00\x00\x00\x00\x01\x02\x03\x04"s;
  const std::string zskip = "**\x18" "B0500000000c5b4\r\x8a"s;
  struct Case {
    const char* name;
    bool upload;
    std::string fromCaller;
    std::vector<std::pair<std::string, std::optional<uint64_t>>> files;
    bool skipped;
  } cases[] = {
      {"NameAndSize", true, zfile + "x.trn\x00" "1234 0 100644\x00\x18k\x01\x02\x03\x04"s,
       {{"x.trn", 1234}}, false},
      {"NoSize", true, zfile + "x.trn\x00\x00\x18k\x01\x02\x03\x04"s, {{"x.trn", {}}}, false},
      // LF, CR and ESC escaped as lrzsz escapes control bytes; ZDLE itself as ZDLE X.
      {"EscapedBytesInTheName", true,
       zfile + "a\x18J\x18M\x18[\x18Xb\x00" "5\x00\x18k\x01\x02\x03\x04"s,
       {{"a\n\r\x1b\x18" "b", 5}}, false},
      {"OfferedTwice", true,
       zfile + "x\x00" "5\x00\x18k\x01\x02\x03\x04"s + zfile + "y\x00" "6\x00\x18k\x01\x02\x03\x04"s,
       {{"x", 5}, {"y", 6}}, false},
      {"SizeOverFourGiB", true,
       zfile + "x\x00" "4294967301 17157526250 100644\x00\x18k\x01\x02\x03\x04"s,
       {{"x", 4294967301}}, false},
      {"HeaderNotEnded", true, zfile + "x\x00" "5"s, {}, false},
      {"ZskipInADownload", false, zskip, {}, true},
      {"ZskipInAnUpload", true, zskip, {}, false},
  };
  for (const Case& c : cases) {
    for (bool byteByByte : {false, true}) {
      ZmodemFollower follower(c.upload);
      if (byteByByte) {
        for (char byte : c.fromCaller) follower.FromCaller(std::string(1, byte));
      } else {
        follower.FromCaller(c.fromCaller);
      }
      std::vector<std::pair<std::string, std::optional<uint64_t>>> files;
      for (const AnnouncedFile& file : follower.CallersFiles()) {
        files.emplace_back(file.name, file.size);
      }
      EXPECT_EQ(files, c.files) << c.name;
      EXPECT_EQ(follower.CallerSkipped(), c.skipped) << c.name;
    }
  }
}

// File data is read in runs between its escapes and ends: wherever a read splits the bytes,
// the follower sees the same headers, files, skip and abort.
TEST(ZmodemFollower, ReadsTheSameWhereverTheCallersBytesAreSplit) {
  const std::string zfile = "*\x18" "C\x04\x00\x00\x00\x00\x01\x02\x03\x04"s +
                            "x.trn\x00" "1234 0 100644\x00\x18k\x01\x02\x03\x04"s;
  const std::string zdata = "*\x18" "C\x0a\x00\x00\x00\x00\x01\x02\x03\x04"s;
  // Data with runs, escaped bytes (ZDLE itself, 7Fh, FFh, XON), "O"s and a header's look,
  // then a subpacket that goes on (ZCRCG) and one that ends the frame (ZCRCE).
  const std::string data = "OO plain\x18X\x18l\x18m\x18Q**\x18" "B08\x18X\x18X"s +
                           "\x18i\x01\x02\x03\x04" "more\x18Xdata\x18h\x18X\x02\x03\x04"s;
  const std::string zskip = "**\x18" "B0500000000c5b4\r\x8a"s;
  struct Case {
    const char* name;
    bool upload;
    std::string fromCaller;
    size_t files;
    bool skipped;
    bool aborted;
    int64_t wakeAtMs;  // after rz's ZFIN at 10000 ms
  } cases[] = {
      {"FileSent", true, zfile + zdata + data + kHexZfin, 1, false, false, 10500},
      {"FileSentAndOO", true, zfile + zdata + data + kHexZfin + "OO", 1, false, false, -1},
      {"AbortInData", true, zfile + zdata + "abc\x18X" + std::string(5, '\x18') + "\b\b", 1,
       false, true, -1},
      {"AbortAfterAnEscape", true, zdata + "abc\x18" + std::string(5, '\x18'), 0, false, true,
       -1},
      {"FourCansInData", true, zdata + "abc\x18X" + std::string(4, '\x18') + "x" + kHexZfin, 0,
       false, false, 10500},
      {"SkipAfterData", false, zdata + data + zskip, 0, true, false, -1},
  };
  for (const Case& c : cases) {
    for (size_t split = 0; split <= c.fromCaller.size(); ++split) {
      std::string name = std::string(c.name) + ", split at " + std::to_string(split);
      ZmodemFollower follower(c.upload);
      follower.FromCaller(std::string_view(c.fromCaller).substr(0, split));
      follower.FromCaller(std::string_view(c.fromCaller).substr(split));
      follower.FromProgram(kHexZfin, 10000);
      EXPECT_EQ(follower.CallersFiles().size(), c.files) << name;
      EXPECT_EQ(follower.CallerSkipped(), c.skipped) << name;
      EXPECT_EQ(follower.CallerAborted(), c.aborted) << name;
      EXPECT_EQ(follower.WakeAtMs(), c.wakeAtMs) << name;
    }
  }
}

}  // namespace
}  // namespace tarvolin

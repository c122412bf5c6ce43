// Fuzzes the reading of the BBS's drop file (ReadLine, ReadDropFile) over a CHAIN.TXT holding
// the fuzzer's bytes.
//
// Input: byte 0 chooses the size of the pieces reads hand out; the rest is the file.
//
// Properties: reading lines always comes to the end of data (62); no line is longer than the
// file, nor all lines together; lines hold no NUL, no 1Ah, no CR and no LF; a file without
// NULs and 1Ah is exactly its lines and their line ends (CR LF, LF or CR), nothing lost;
// nothing after the first 1Ah counts; the lines do not depend on how reads are cut into
// pieces; ReadDropFile keeps lines 1, 14, 16, 20, 21, 22, 23 and 31 as read, or fails with 62
// when the file has fewer than 32 lines, and always closes the file; the seconds left made of
// line 16 are 0 or a whole number of up to nine digits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "common/text_input_file.h"
#include "door/drop_file.h"
#include "door/idle_limit.h"
#include "fuzz/drop_file_reading.h"
#include "fuzz/piecewise_files.h"
#include "fuzz/property.h"

namespace tarvolin {
namespace {

constexpr char kDropName[] = "CHAIN.TXT";
constexpr char kDropPath[] = "C:\\BBS\\CHAIN.TXT";
constexpr char kDropHostPath[] = "/BBS/CHAIN.TXT";

std::vector<Text> LinesOf(const std::string& bytes, size_t pieceSize) {
  FuzzServices fuzz(pieceSize);
  fuzz.files.AddFile(kDropHostPath, bytes);
  std::vector<Text> lines;
  TextInputFile file(fuzz.files, fuzz.fake.environment);
  file.Open(kDropPath);
  for (;;) {
    try {
      lines.push_back(file.ReadLine());
    } catch (const RuntimeError& error) {
      Require(error.number == kInputPastEndOfFile,
              "reading lines ends only with 62 at the end of data");
      break;
    }
    Require(lines.size() <= bytes.size(), "every line consumes a byte");
  }
  return lines;
}

// True when `bytes` is exactly `lines`, each followed by CR LF, LF or CR (the last one may
// end at the end of the file instead).
bool MadeOfLines(const std::string& bytes, const std::vector<Text>& lines) {
  size_t at = 0;
  for (const Text& line : lines) {
    if (bytes.compare(at, line.size(), line) != 0) return false;
    at += line.size();
    if (at == bytes.size()) break;
    if (bytes[at] != '\r' && bytes[at] != '\n') return false;
    ++at;
    if (bytes[at - 1] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return at == bytes.size();
}

void CheckDropFile(const std::string& bytes, const std::vector<Text>& lines, size_t pieceSize) {
  std::optional<DropInfo> info =
      ReadDropFileInPieces(ReadDropFile, kDropName, bytes, pieceSize, {kInputPastEndOfFile},
                           "the drop file fails only with 62");
  Require(info.has_value() == (lines.size() >= 32), "the drop file needs 32 lines");
  if (info) {
    Require(info->userNumber == lines[0], "line 1 is the user number");
    Require(info->ansiFlag == lines[13], "line 14 is the ANSI flag");
    Require(info->secondsLeft == lines[15], "line 16 is the time left");
    int64_t secondsLeft = SecondsLeftOf(*info);
    Require(secondsLeft >= 0 && secondsLeft <= 999999999, "the time left is 0 to nine digits");
    Require(info->modemSpeed == lines[19], "line 20 is the modem speed");
    Require(info->comPort == lines[20], "line 21 is the port");
    Require(info->bbsName == lines[21], "line 22 is the BBS's name");
    Require(info->sysopName == lines[22], "line 23 is the SysOp's name");
    Require(info->portSpeed == lines[30], "line 31 is the port speed");
  }
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  // Inputs stay below the text limit, beyond which a long line raises 5 instead.
  if (size < 1 || size > kMaxTextLength) return 0;
  size_t pieceSize = PieceSizeOf(data[0]);
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<Text> lines = LinesOf(bytes, SIZE_MAX);
  size_t total = 0;
  for (const Text& line : lines) {
    Require(line.size() <= bytes.size(), "no line is longer than the file");
    Require(line.find('\0') == Text::npos, "NULs are dropped");
    Require(line.find('\x1A') == Text::npos, "a 1Ah ends the data");
    Require(line.find_first_of("\r\n") == Text::npos, "line ends are not in the lines");
    total += line.size();
  }
  Require(total <= bytes.size(), "the lines together are no longer than the file");
  if (bytes.find_first_of(std::string("\0\x1A", 2)) == std::string::npos) {
    Require(MadeOfLines(bytes, lines), "the file is its lines and line ends, nothing lost");
  }
  Require(LinesOf(bytes, pieceSize) == lines, "lines do not depend on how reads are cut");
  size_t mark = bytes.find('\x1A');
  if (mark != std::string::npos) {
    Require(LinesOf(bytes.substr(0, mark), SIZE_MAX) == lines, "nothing after a 1Ah counts");
  }
  CheckDropFile(bytes, lines, pieceSize);
  return 0;
}

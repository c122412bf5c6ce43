// Fuzzes the reading of a DOOR.SYS (ReadDropFile on a file of that name) holding the fuzzer's
// bytes.
//
// Input: byte 0 chooses the size of the pieces reads hand out; the rest is the file.
//
// Properties: the reading succeeds or fails with 62 or 13 only, and always closes the file;
// what it gives does not depend on how reads are cut into pieces; the port is one digit, and
// COM0: puts the caller on stdio as COM1 while any other port names no connection; the ANSI
// flag is "0" or "1"; a SysOp's name is never empty; no value holds a NUL, a 1Ah, a CR or an
// LF, nor ends in a blank or a tab.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "door/drop_file.h"
#include "fuzz/drop_file_reading.h"
#include "fuzz/piecewise_files.h"
#include "fuzz/property.h"

namespace tarvolin {
namespace {

std::optional<DropInfo> Read(const std::string& bytes, size_t pieceSize) {
  return ReadDropFileInPieces(ReadDropFile, "DOOR.SYS", bytes, pieceSize,
                              {kInputPastEndOfFile, kTypeMismatch},
                              "DOOR.SYS fails only with 62 or 13");
}

bool Clean(const Text& value) {
  return value.find_first_of(std::string("\0\x1A\r\n", 4)) == Text::npos &&
         (value.empty() || std::string(" \t").find(value.back()) == std::string::npos);
}

}  // namespace
}  // namespace tarvolin

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  // Inputs stay below the text limit, beyond which a long line raises 5 instead.
  if (size < 1 || size > kMaxTextLength) return 0;
  size_t pieceSize = PieceSizeOf(data[0]);
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::optional<DropInfo> info = Read(bytes, SIZE_MAX);
  std::optional<DropInfo> inPieces = Read(bytes, pieceSize);
  Require(info == inPieces, "what is read does not depend on how reads are cut");
  if (!info) return 0;
  Require(info->comPort.size() == 1 && info->comPort[0] >= '1' && info->comPort[0] <= '9',
          "the port is COM1 to COM9");
  Require(info->callerPort.empty() || (info->callerPort == "stdio" && info->comPort == "1"),
          "COM0: is stdio on COM1, any other port no connection");
  Require(info->ansiFlag == "0" || info->ansiFlag == "1", "the ANSI flag is 0 or 1");
  Require(!info->sysopName.empty(), "the greeting always has a SysOp");
  for (const Text* value : {&info->userNumber, &info->modemSpeed, &info->portSpeed,
                            &info->secondsLeft, &info->minutesLeft, &info->node,
                            &info->sysopName}) {
    Require(Clean(*value), "values hold no NUL, 1Ah, CR or LF and end in no blank");
  }
  return 0;
}

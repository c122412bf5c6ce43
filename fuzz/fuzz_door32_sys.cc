// Fuzzes the reading of a DOOR32.SYS (ReadDoor32Sys) holding the fuzzer's bytes.
//
// Input: byte 0 chooses the size of the pieces reads hand out; the rest is the file.
//
// Properties: the reading succeeds or fails with 62 or 13 only, and always closes the file;
// what it gives does not depend on how reads are cut into pieces; the caller's port is stdio,
// fd:<handle> or telnet:<handle> with a handle free of line ends and trailing blanks; COM1 is
// the port; the port speed (the file's connection is COM1, which has no speed of its own) and
// the modem speed are one to nine digits, as the DSZ command line takes them; the ANSI flag
// is "0" or "1"; no value holds a NUL, a 1Ah, an LF or trailing blanks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "door/door32_sys.h"
#include "fuzz/drop_file_reading.h"
#include "fuzz/piecewise_files.h"
#include "fuzz/property.h"

namespace tarvolin {
namespace {

std::optional<DropInfo> Read(const std::string& bytes, size_t pieceSize) {
  return ReadDropFileInPieces(ReadDoor32Sys, "DOOR32.SYS", bytes, pieceSize,
                              {kInputPastEndOfFile, kTypeMismatch},
                              "DOOR32.SYS fails only with 62 or 13");
}

bool Clean(const Text& value) {
  return value.find_first_of(std::string("\0\x1A\n", 3)) == Text::npos &&
         (value.empty() || std::string(" \t\r").find(value.back()) == std::string::npos);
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
  const Text& port = info->callerPort;
  Require(port == "stdio" || port.starts_with("fd:") || port.starts_with("telnet:"),
          "the port is stdio, fd:N or telnet:N");
  Require(info->comPort == "1", "the caller is put on COM1");
  Require(!info->portSpeed.empty() && info->portSpeed.size() <= 9 &&
              info->portSpeed.find_first_not_of("0123456789") == Text::npos,
          "the port speed is one to nine digits");
  Require(!info->modemSpeed.empty() && info->modemSpeed.size() <= 9 &&
              info->modemSpeed.find_first_not_of("0123456789") == Text::npos,
          "the modem speed is one to nine digits");
  Require(info->ansiFlag == "0" || info->ansiFlag == "1", "the ANSI flag is 0 or 1");
  for (const Text* value : {&info->callerPort, &info->userNumber, &info->bbsName,
                            &info->minutesLeft, &info->node}) {
    Require(Clean(*value), "values hold no NUL, 1Ah or LF and end in no blank");
  }
  return 0;
}

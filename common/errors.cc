/*
 * Makes the numbered errors and puts them into words. RaiseError packs the number and the place of
 * its call into the RuntimeError it throws; ErrorMessage and FormatAddress turn those fields back
 * into text for whoever catches it.
 */
#include "common/errors.h"

#include <cstdio>
#include <string_view>

namespace tarvolin {
namespace {

struct ErrorText {
  ErrorNumber number;
  const char* message;
};

constexpr ErrorText kMessages[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kCommunicationBufferOverflow, "Communication-buffer overflow"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

// A 16-bit code for a source file, from its base name, so that the address stays the same
// wherever the tree was built.
uint16_t FileCode(std::string_view path) {
  // Only the base name counts, so two files of the same name in different directories share a
  // code. A path without a slash is used whole.
  size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  uint16_t code = 0xFFFF;  // CRC-16/CCITT
  for (char c : path) {
    code ^= static_cast<uint16_t>(static_cast<unsigned char>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // The bit shifted out decides whether the polynomial is folded in, and the cast drops it:
      // 0x8000 becomes 0x1021, 0x4000 becomes 0x8000.
      code = static_cast<uint16_t>(code & 0x8000 ? (code << 1) ^ 0x1021 : code << 1);
    }
  }
  return code;
}

}  // namespace

void RaiseError(ErrorNumber number, CallSite where) {
  throw RuntimeError{number, FileCode(where.file), static_cast<uint16_t>(where.line)};
}

std::string ErrorMessage(ErrorNumber number) {
  for (const ErrorText& entry : kMessages) {
    if (entry.number == number) return entry.message;
  }
  return "Unprintable error";
}

std::string FormatAddress(const RuntimeError& error) {
  // Four digits, the colon, four digits and the closing NUL fill the ten bytes exactly; a 16-bit
  // field never needs a fifth digit.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", error.segment, error.offset);
  return text;
}

}  // namespace tarvolin

#include "common/errors.h"

#include <cstdio>
#include <string_view>

namespace tarvolin {
namespace {

struct ErrorText {
  int number;
  const char* message;
};

constexpr ErrorText kMessages[] = {
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

// A 16-bit code for a source file, from its base name, so that the address stays the same
// wherever the tree was built.
uint16_t FileCode(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  uint16_t code = 0xFFFF;  // CRC-16/CCITT
  for (unsigned char c : path) {
    code ^= static_cast<uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit) {
      code = static_cast<uint16_t>(code & 0x8000 ? (code << 1) ^ 0x1021 : code << 1);
    }
  }
  return code;
}

}  // namespace

void RaiseError(int number, CallSite where) {
  throw RuntimeError{number, FileCode(where.file), static_cast<uint16_t>(where.line)};
}

std::string ErrorMessage(int number) {
  for (const ErrorText& entry : kMessages) {
    if (entry.number == number) return entry.message;
  }
  return "Unprintable error";
}

std::string FormatAddress(const RuntimeError& error) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", error.segment, error.offset);
  return text;
}

}  // namespace tarvolin

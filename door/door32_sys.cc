#include "door/door32_sys.h"

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/text_input_file.h"
#include "platform/ascii_case.h"
#include "platform/line_speeds.h"
#include "platform/platform.h"
#include "platform/port_table.h"

namespace tarvolin {
namespace {

constexpr size_t kDoor32Lines = 11;

// The value with the blanks, tabs and CRs at its end taken off.
Text WithoutTrailingBlanks(const Text& value) {
  size_t end = value.find_last_not_of(" \t\r");
  return end == Text::npos ? Text() : value.substr(0, end + 1);
}

// The first kDoor32Lines lines of the file, each without trailing blanks. ReadLine ends a
// line at a CR and keeps LFs in it, so a file of LF-ended lines comes as one value that is
// cut at its LFs here; an LF at the very end of a value ends its last line.
std::vector<Text> Door32Lines(TextInputFile& file) {
  std::vector<Text> lines;
  while (lines.size() < kDoor32Lines) {
    Text value = file.ReadLine();
    size_t start = 0;
    for (;;) {
      size_t lineFeed = value.find('\n', start);
      if (lineFeed == Text::npos) {
        lines.push_back(WithoutTrailingBlanks(value.substr(start)));
        break;
      }
      lines.push_back(WithoutTrailingBlanks(value.substr(start, lineFeed - start)));
      start = lineFeed + 1;
      if (start == value.size()) break;
    }
  }
  lines.resize(kDoor32Lines);
  return lines;
}

bool IsWholeNumber(const Text& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == Text::npos;
}

// A number the DSZ command line takes as it stands: one to nine digits.
bool IsShortNumber(const Text& text) { return IsWholeNumber(text) && text.size() <= 9; }

// The fastest speed of the line table not above `baud` (19200 for 38400 or 115200); the
// fastest of all when there is none, as for a rate that means nothing to a serial line (0,
// not a number).
int LineSpeedFor(const Text& baud) {
  int chosen = 0;
  if (IsShortNumber(baud)) {
    long rate = std::stol(baud);
    for (int speed : kLineSpeeds) {
      if (speed <= rate) chosen = speed;
    }
  }
  return chosen == 0 ? kLineSpeeds.back() : chosen;
}

Text PortOf(const Text& commType, const Text& handle) {
  if (commType == "0") return kStandardIoPort;
  if (commType == "1") return "fd:" + handle;
  if (commType == "2") return "telnet:" + handle;
  RaiseError(kTypeMismatch);
}

Text EnvironmentOr(const char* name, const Text& otherwise) {
  return Sys().environment->Get(name).value_or(otherwise);
}

}  // namespace

bool NamesDoor32Sys(const Text& dropFilePath) {
  size_t separator = dropFilePath.find_last_of("\\/:");
  Text name = separator == Text::npos ? dropFilePath : dropFilePath.substr(separator + 1);
  return AsciiUpper(name) == "DOOR32.SYS";
}

DropInfo ReadDoor32Sys(const Text& path) {
  TextInputFile file(*Sys().files, *Sys().environment);
  file.Open(path);
  std::vector<Text> lines = Door32Lines(file);
  file.Close();

  const Text& emulation = lines[9];
  DropInfo info;
  info.callerPort = PortOf(lines[0], lines[1]);
  info.comPort = "1";
  info.portSpeed = std::to_string(LineSpeedFor(lines[2]));
  info.modemSpeed = IsShortNumber(lines[2]) ? lines[2] : info.portSpeed;
  info.bbsName = EnvironmentOr("TARVOLIN_BBS_NAME", lines[3]);
  info.sysopName = EnvironmentOr("TARVOLIN_SYSOP_NAME", "The SysOp");
  info.userNumber = lines[4];
  info.minutesLeft = lines[8];
  bool ansi = IsWholeNumber(emulation) && emulation.find_first_not_of('0') != Text::npos;
  info.ansiFlag = ansi ? "1" : "0";
  info.node = lines[10];
  return info;
}

}  // namespace tarvolin

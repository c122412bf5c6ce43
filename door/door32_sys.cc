#include "door/door32_sys.h"

#include <optional>
#include <string>
#include <vector>

#include "common/dsz_number.h"
#include "common/errors.h"
#include "door/drop_lines.h"
#include "platform/codecs/port_table.h"
#include "platform/line_speeds.h"

namespace tarvolin {
namespace {

constexpr size_t kDoor32Lines = 11;

// The fastest speed of the line table not above `baud`; the fastest of all when there is
// none, as for a rate that means nothing to a serial line (0, not a number).
int LineSpeedFor(const Text& baud) {
  int chosen = 0;
  if (std::optional<int> rate = DszNumberOf(baud)) {
    for (int speed : kLineSpeeds) {
      if (speed <= *rate) chosen = speed;
    }
  }
  return chosen == 0 ? kLineSpeeds.back() : chosen;
}

// True when COM1 is a device path the SysOp set in TARVOLIN_COM1 (a serial port has a speed
// of its own); false when it is unset, for the file's own connection then goes there.
bool Com1IsADevice(Environment& environment) {
  std::optional<Text> com1 = environment.Get("TARVOLIN_COM1");
  if (!com1) return false;
  bool malformed = false;
  return !ReadInheritedConnection(*com1, &malformed) && !malformed;
}

Text PortOf(const Text& commType, const Text& handle) {
  if (commType == "0") return kStandardIoPort;
  if (commType == "1") return "fd:" + handle;
  if (commType == "2") return "telnet:" + handle;
  RaiseError(kTypeMismatch);
}

}  // namespace

DropInfo ReadDoor32Sys(FileSystem& files, Environment& environment, const Text& path) {
  std::vector<Text> lines = ReadItemLines(files, environment, path, kDoor32Lines, kDoor32Lines);
  const Text& baud = lines[2];
  const Text& emulation = lines[9];
  DropInfo info;
  info.callerPort = PortOf(lines[0], lines[1]);
  info.comPort = "1";
  bool asWritten = DszNumberOf(baud) && !Com1IsADevice(environment);
  info.portSpeed = asWritten ? baud : std::to_string(LineSpeedFor(baud));
  info.modemSpeed = DszNumberOf(baud) ? baud : info.portSpeed;
  info.bbsName = SettingOr(environment, "TARVOLIN_BBS_NAME", lines[3]);
  info.sysopName = SettingOr(environment, "TARVOLIN_SYSOP_NAME", "The SysOp");
  info.userNumber = lines[4];
  info.minutesLeft = lines[8];
  bool ansi = IsWholeNumber(emulation) && emulation.find_first_not_of('0') != Text::npos;
  info.ansiFlag = ansi ? "1" : "0";
  info.node = lines[10];
  return info;
}

}  // namespace tarvolin

#include "door/door_sys.h"

#include <vector>

#include "common/errors.h"
#include "door/drop_lines.h"
#include "platform/codecs/ascii_case.h"
#include "platform/codecs/port_table.h"

namespace tarvolin {
namespace {

constexpr size_t kFewestLines = 26;  // up to the user's record number
constexpr size_t kMostLines = 52;
constexpr size_t kSysopLine = 35;

// The digit of "COMn:"; raises 13 for anything else.
char PortDigitOf(const Text& port) {
  // The length is tested first, so the indexes after it stay in range. "COM10:" has six characters
  // and is refused there.
  if (port.size() != 5 || AsciiUpper(port.substr(0, 3)) != "COM" || port[3] < '0' ||
      port[3] > '9' || port[4] != ':') {
    RaiseError(kTypeMismatch);
  }
  return port[3];
}

}  // namespace

DropInfo ReadDoorSys(FileSystem& files, Environment& environment, const Text& path) {
  std::vector<Text> lines = ReadItemLines(files, environment, path, kFewestLines, kMostLines);
  char portDigit = PortDigitOf(lines[0]);
  DropInfo info;
  if (portDigit == '0') {
    info.comPort = "1";
    info.callerPort = kStandardIoPort;
  } else {
    // callerPort stays empty here: "COM2:" gives only comPort "2".
    info.comPort = Text(1, portDigit);
  }
  info.modemSpeed = lines[1];
  info.node = lines[3];
  info.portSpeed = lines[4];
  info.secondsLeft = lines[17];
  info.minutesLeft = lines[18];
  info.ansiFlag = AsciiUpper(lines[19]) == "GR" ? "1" : "0";
  info.userNumber = lines[25];
  // The size test must come before the index, since a 31-line file has no lines[34].
  bool sysopNamed = lines.size() >= kSysopLine && !lines[kSysopLine - 1].empty();
  info.sysopName = SettingOr(environment, "TARVOLIN_SYSOP_NAME",
                             sysopNamed ? lines[kSysopLine - 1] : Text("The SysOp"));
  info.bbsName = SettingOr(environment, "TARVOLIN_BBS_NAME", "this BBS");
  return info;
}

}  // namespace tarvolin

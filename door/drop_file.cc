/*
 * Picks a reader by the last part of the path, so the file's name and not its content decides how
 * the lines are understood. Two kinds go to readers of their own; any other name is read here by
 * line position into a DropInfo. DropFileProblem works out the kind again from the path, so it
 * needs the same path that ReadDropFile was given for its wording to fit.
 */
#include "door/drop_file.h"

#include "common/errors.h"
#include "common/text_input_file.h"
#include "door/door32_sys.h"
#include "door/door_sys.h"
#include "platform/codecs/ascii_case.h"

namespace tarvolin {
namespace {

DropInfo ReadChainTxt(FileSystem& files, Environment& environment, const Text& path) {
  TextInputFile file(files, environment);
  file.Open(path);
  DropInfo info;
  for (int line = 1; line <= 32; ++line) {
    Text value = file.ReadLine();
    switch (line) {
      case 1: info.userNumber = value; break;
      case 14: info.ansiFlag = value; break;
      case 16: info.secondsLeft = value; break;
      case 20: info.modemSpeed = value; break;
      case 21: info.comPort = value; break;
      case 22: info.bbsName = value; break;
      case 23: info.sysopName = value; break;
      case 31: info.portSpeed = value; break;
      default: break;  // read and dropped
    }
  }
  file.Close();
  return info;
}

}  // namespace

DropFileKind KindOfDropFile(const Text& dropFilePath) {
  size_t separator = dropFilePath.find_last_of("\\/:");
  // In "D:DOOR.SYS" the colon at index 1 is the last separator, which leaves "DOOR.SYS"; without a
  // separator the whole path is the name.
  Text name = AsciiUpper(separator == Text::npos ? dropFilePath : dropFilePath.substr(separator + 1));
  if (name == "DOOR32.SYS") return DropFileKind::kDoor32Sys;
  if (name == "DOOR.SYS") return DropFileKind::kDoorSys;
  return DropFileKind::kChainTxt;
}

DropInfo ReadDropFile(FileSystem& files, Environment& environment, const Text& dropFilePath) {
  switch (KindOfDropFile(dropFilePath)) {
    case DropFileKind::kDoor32Sys:
      return ReadDoor32Sys(files, environment, dropFilePath);
    case DropFileKind::kDoorSys:
      return ReadDoorSys(files, environment, dropFilePath);
    case DropFileKind::kChainTxt: break;
  }
  return ReadChainTxt(files, environment, dropFilePath);
}

Text DropFileProblem(const Text& dropFilePath, ErrorNumber error) {
  DropFileKind kind = KindOfDropFile(dropFilePath);
  if (error == kInputPastEndOfFile) {
    switch (kind) {
      case DropFileKind::kDoor32Sys: return "ends before line 11 (a DOOR32.SYS has 11 lines)";
      case DropFileKind::kDoorSys: return "ends before line 26 (a DOOR.SYS has at least 26 lines)";
      case DropFileKind::kChainTxt: break;
    }
    return "ends before line 32 (a CHAIN.TXT has 32 lines)";
  }
  // A CHAIN.TXT's values are kept as text without conversion, so this error has a wording for the
  // other two kinds only.
  if (error == kTypeMismatch && kind == DropFileKind::kDoor32Sys) {
    return "has no comm type 0, 1 or 2 in line 1";
  }
  if (error == kTypeMismatch && kind == DropFileKind::kDoorSys) {
    return "names no port COM0: to COM8: in line 1";
  }
  return "cannot be read: " + ErrorMessage(error);
}

}  // namespace tarvolin

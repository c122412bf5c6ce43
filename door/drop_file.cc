/*
 * Fills a DropInfo from a drop file, handing a path that names DOOR32.SYS to ReadDoor32Sys and
 * reading any other by line position.
 */
#include "door/drop_file.h"

#include "common/text_input_file.h"
#include "door/door32_sys.h"
#include "platform/platform.h"

namespace tarvolin {

DropInfo ReadDropFile(const Text& dropFilePath) {
  if (NamesDoor32Sys(dropFilePath)) return ReadDoor32Sys(dropFilePath);
  TextInputFile file(*Sys().files, *Sys().environment);
  file.Open(dropFilePath);
  DropInfo info;
  // Unwanted lines are read too, because only the count of reads tells which line comes next;
  // ReadLine raises if the data ends early.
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

}  // namespace tarvolin

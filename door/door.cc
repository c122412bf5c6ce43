#include "door/door.h"

#include <initializer_list>
#include <string_view>

#include "common/console.h"
#include "common/door_config.h"
#include "common/program.h"
#include "door/caller_line.h"
#include "door/drop_file.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

const Text kLineBreak = "\r\n";     // ends a line on the caller's screen
const Text kAnsiClear = "\x1B[1J";  // clears an ANSI caller's screen

void WriteLocalScreen(const DropInfo& drop) {
  for (int row = 1; row <= 3; ++row) WriteLine({});
  WriteLine({drop.sysopName, " thanks you for playing Kestrion on ", drop.bbsName});
  for (int row = 5; row <= 7; ++row) WriteLine({});
  WriteLine({"What would you like to do?"});
  WriteLine({"   D) ZModem Download my .RST file"});
  WriteLine({"   U) ZModem Upload my .TRN file"});
  WriteLine({"   Q) Quit back to BBS"});
  for (int row = 12; row <= 13; ++row) WriteLine({});
}

// One row to the caller: its texts one after the other, then the line end (a lone CR).
void SendRow(CallerLine& line, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) line.SendText(text);
  line.SendLineEnd();
}

void SendMenu(CallerLine& line, const DropInfo& drop) {
  SendRow(line, {kLineBreak, kLineBreak, kLineBreak});
  SendRow(line, {drop.sysopName, " thanks you for playing Kestrion on ", drop.bbsName});
  SendRow(line, {kLineBreak, kLineBreak, kLineBreak});
  SendRow(line, {"What would you like to do?", kLineBreak});
  SendRow(line, {"     D) Download .RST ", kLineBreak});
  SendRow(line, {"     U) Upload .TRN ", kLineBreak});
  SendRow(line, {"     Q) Quit back to BBS", kLineBreak});
}

// The key loop: one character taken per pass, so that keys typed ahead count one at a time
// in the order received; the first d, D, u, U, q or Q decides, every other byte is ignored.
// When nothing waits, the loop blocks in the key wait instead of spinning.
Text ChoiceOfCaller(CallerLine& line) {
  Text lastKey;
  for (;;) {
    if (line.InputWaiting()) {
      lastKey = line.ReadChar();
    } else {
      line.WaitForInput();
    }
    Text choice = UpperCase(lastKey);
    if (choice == "D" || choice == "U" || choice == "Q") return choice;
  }
}

void MainSequence(CallerLine& line) {
  ClearScreen();
  DoorConfig config = ReadDoorConfig();
  DropInfo drop = ReadDropFile(config.dropFilePath);
  Text lineSpec = Join({"COM", drop.comPort, ": ", drop.portSpeed, ",N,8,1"});

  FindPlayerEntry(drop.userNumber);  // its race number names the files D and U move

  ClearScreen();
  WriteLocalScreen(drop);
  line.OpenLine(lineSpec, LineMode::kSending);
  if (drop.ansiFlag == "1") SendRow(line, {kAnsiClear});
  SendMenu(line, drop);
  line.CloseLine();
  line.OpenLine(lineSpec, LineMode::kReading);

  Text choice = ChoiceOfCaller(line);
  // Download (D) and upload (U) close the line after their transfer; quit (Q) leaves the
  // closing to the door's ending, which closes the line in the same way.
  if (choice != "Q") line.CloseLine();
}

}  // namespace

void RunDoor() {
  Sys().process->CatchEndingSignals();
  CallerLine line;  // outlives every ending, which closes it
  RunProgram(Program::kDoor, [&line] { MainSequence(line); });
}

}  // namespace tarvolin

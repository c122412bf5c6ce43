#include "door/door.h"

#include <initializer_list>
#include <string_view>

#include "common/console.h"
#include "common/door_config.h"
#include "common/ending.h"
#include "common/errors.h"
#include "common/program.h"
#include "door/ansi_clear.h"
#include "door/caller_line.h"
#include "door/drop_file.h"
#include "door/not_found_report.h"
#include "door/transfers.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/port_table.h"

namespace tarvolin {
namespace {

const Text kLineBreak = "\r\n";  // ends a line on the caller's screen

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

// Steps from the lookup to the end of a transfer: the caller's player entry, the local
// screen, the menu, the key wait and the chosen branch.
void ServeCaller(CallerLine& line, const DoorConfig& config, const DropInfo& drop,
                 const Text& lineSpec) {
  PlayerEntry player = FindPlayerEntry(drop.userNumber);

  ClearScreen();
  WriteLocalScreen(drop);
  line.OpenLine(lineSpec, LineMode::kSending);
  SendAnsiClearIfAnsi(line, drop.ansiFlag);
  SendMenu(line, drop);
  line.CloseLine();
  line.OpenLine(lineSpec, LineMode::kReading);

  Text choice = ChoiceOfCaller(line);
  if (choice == "D") {
    DownloadResultFile(drop, config, player, line);
    line.CloseLine();
  } else if (choice == "U") {
    UploadTurnFile(drop, config, player, line);
    line.CloseLine();
  }
  // Quit leaves the closing to the line's destructor, which closes it as every ending does.
}

void MainSequence(CallerLine& line) {
  ClearScreen();
  DoorConfig config = ReadDoorConfig();
  DropInfo drop = ReadDropFile(config.dropFilePath);
  Text lineSpec = Join({"COM", drop.comPort, ": ", drop.portSpeed, ",N,8,1"});

  // The not-found trap: from the lookup on, a failure (the caller missing from TARVOLIN.CFG
  // the usual one) ends the run with the not-found report to the caller. A failure inside
  // the report itself is not caught again: it ends the door through the failure report.
  try {
    ServeCaller(line, config, drop, lineSpec);
  } catch (const RuntimeError&) {
    SendNotFoundReport(line, lineSpec, drop.ansiFlag);
  }
}

// The caller has gone: the SysOp reads it on the local console.
void TellCallerHungUp() {
  if (CurrentScreen().column != 0) WriteLineEnd();
  WriteLine({"Caller hung up."});
}

// The main sequence on the caller line, which is closed on the way out of every ending.
void DoorSteps() {
  // The break key is the local keyboard's Ctrl+Break or Ctrl+C.
  CallerLine line(*Sys().serialPort, *Sys().clock, *Sys().environment, BreakKeyTyped);
  try {
    MainSequence(line);
  } catch (const ProgramEnding& ending) {
    if (ending.kind == EndingKind::kHangUp) TellCallerHungUp();
    throw;
  }
}

}  // namespace

int RunDoor() {
  // With the caller on a connection inherited from the BBS (standard input and output, or
  // another descriptor) the local console is apart from standard input and output: nothing
  // of it, the failure report included, may reach the caller, and there is no keyboard to
  // make a key pause with.
  if (ConsoleApartFromCaller(*Sys().environment)) Sys().terminal = Sys().consoleBesideCaller;
  return RunProgram(Program::kDoor, DoorSteps);
}

}  // namespace tarvolin

#include "door/door.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/door_config.h"
#include "common/dsz_escape.h"
#include "common/ending.h"
#include "common/errors.h"
#include "common/keyboard.h"
#include "common/program.h"
#include "common/visit_log.h"
#include "door/ansi_clear.h"
#include "door/caller_line.h"
#include "door/door_arguments.h"
#include "door/drop_file.h"
#include "door/idle_limit.h"
#include "door/line_settings.h"
#include "door/not_found_report.h"
#include "door/transfers.h"
#include "platform/codecs/port_table.h"
#include "platform/line_speeds.h"

namespace tarvolin {
namespace {

const Text kLineBreak = "\r\n";  // ends a line on the caller's screen

void WriteLocalScreen(Console& console, const DropInfo& drop) {
  for (int row = 1; row <= 3; ++row) console.WriteLine({});
  console.WriteLine({drop.sysopName, " thanks you for playing Kestrion on ", drop.bbsName});
  for (int row = 5; row <= 7; ++row) console.WriteLine({});
  console.WriteLine({"What would you like to do?"});
  console.WriteLine({"   D) ZModem Download my .RST file"});
  console.WriteLine({"   U) ZModem Upload my .TRN file"});
  console.WriteLine({"   Q) Quit back to BBS"});
  for (int row = 12; row <= 13; ++row) console.WriteLine({});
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
// When nothing waits, the loop blocks in the key wait instead of spinning, for `limitMs`
// (negative: no limit) from the last byte taken; empty when that passes with no byte.
Text ChoiceOfCaller(Terminal& console, CallerLine& line, int64_t limitMs) {
  Text lastKey;
  for (;;) {
    if (line.InputWaiting()) {
      lastKey = line.ReadChar();
    } else {
      console.Flush();  // the local screen is shown before the caller is waited for
      if (!line.WaitForInput(limitMs)) return {};
    }
    Text choice = UpperCase(lastKey);
    if (choice == "D" || choice == "U" || choice == "Q") return choice;
  }
}

// "5 minutes", "90 seconds": a whole number of seconds as the caller and the SysOp read it.
Text DurationText(int64_t ms) {
  int64_t seconds = ms / 1000;
  bool minutes = seconds % 60 == 0;
  int64_t count = minutes ? seconds / 60 : seconds;
  Text unit = minutes ? "minute" : "second";
  return Join({std::to_string(count), " ", unit, count == 1 ? "" : "s"});
}

// No byte came from the caller for `limitMs`: the caller reads why the call goes back to the
// BBS, on a row of its own, and the SysOp reads it on the local console. The line is left
// closed. A line that cannot be opened again or takes nothing costs only the caller's row.
// The visit log gets it too.
void TellInactivity(Session& session, CallerLine& line, const Text& lineSpec, int64_t limitMs) {
  Text waited = DurationText(limitMs);
  line.CloseLine();
  try {
    line.OpenLine(lineSpec, LineMode::kSending);
    line.SendText(Join({kLineBreak, "No key for ", waited, ": back to the BBS.", kLineBreak}));
    line.CloseLine();
  } catch (const RuntimeError&) {
    line.CloseLine();
  }
  session.console.WriteLineOnItsOwnRow(
      {"No key from the caller for ", waited, ": back to the BBS."});
  session.log.Add("inactivity: no key for " + waited);
}

// "75, 110, ... 57600 or 115200".
Text SpeedsOfTheTable() {
  Text speeds;
  for (size_t i = 0; i < kLineSpeeds.size(); ++i) {
    if (i > 0) speeds += i + 1 == kLineSpeeds.size() ? " or " : ", ";
    speeds += std::to_string(kLineSpeeds[i]);
  }
  return speeds;
}

// Opens the line for the menu. A LineSpec the line refuses as a bad name (a port other than
// 1 or 2, a speed the line does not run at) is told to the SysOp on the local console and in
// the log in the drop file's terms before the error goes on.
void OpenForTheMenu(Environment& environment, Session& session, CallerLine& line,
                    const Text& lineSpec, const DropInfo& drop) {
  try {
    line.OpenLine(lineSpec, LineMode::kSending);
  } catch (const RuntimeError& error) {
    if (error.number != kBadFileName) throw;
    std::optional<LineSettings> settings = ReadLineSpec(lineSpec);
    Text refused = settings
                       ? Join({"COM", drop.comPort, " (", PortDevice(settings->port, environment),
                               ") is a serial port and does not run at the drop file's port speed ",
                               drop.portSpeed, ": it runs at ", SpeedsOfTheTable(), "."})
                       : Join({"The drop file names port \"", drop.comPort, "\" at speed \"",
                               drop.portSpeed, "\": the port must be 1 or 2, the speed a number."});
    session.console.WriteLineOnItsOwnRow({refused});
    session.log.Add("line refused: " + Escaped(refused));
    throw;
  }
}

// Steps from the lookup to the end of a transfer: the caller's player entry, the local
// screen, the menu, the key wait (ending the door when its limit passes) and the chosen
// branch.
void ServeCaller(const Services& services, Session& session, CallerLine& line,
                 const Text& configFile, const DoorConfig& config, const DropInfo& drop,
                 const Text& lineSpec, int64_t keyWaitLimitMs) {
  PlayerEntry player =
      FindPlayerEntry(services.files, services.environment, drop.userNumber, configFile);

  session.console.ClearScreen();
  WriteLocalScreen(session.console, drop);
  OpenForTheMenu(services.environment, session, line, lineSpec, drop);
  SendAnsiClearIfAnsi(line, drop.ansiFlag);
  SendMenu(line, drop);
  line.CloseLine();
  line.OpenLine(lineSpec, LineMode::kReading);

  Text choice = ChoiceOfCaller(session.terminal, line, keyWaitLimitMs);
  if (choice.empty()) {
    TellInactivity(session, line, lineSpec, keyWaitLimitMs);
    EndProgram(EndingKind::kInactivity);
  }
  session.log.Add("menu choice " + choice);
  if (choice == "D") {
    DownloadResultFile(services, session, drop, config, player, line);
    line.CloseLine();
  } else if (choice == "U") {
    UploadTurnFile(services, session, drop, config, player, line);
    line.CloseLine();
  }
  // Quit leaves the closing to the line's destructor, which closes it as every ending does.
}

// The configuration header and the drop file, read before anything is shown, for a DOOR32.SYS
// names the caller's connection and so decides where the local console may go. What their
// reading raised is kept to be raised where the main sequence reads them. The inactivity
// setting is read with them: nullopt when it is not one the door takes.
struct StartFiles {
  Text configFile;
  Text usageError;  // the command line's, which ends the door before the caller's line is touched
  DoorConfig config;
  DropInfo drop;
  std::exception_ptr failure;
  Text dropFileProblem;  // what is wrong with the drop file when it raised `failure`
  std::optional<int> idleSeconds;
  std::optional<bool> dszEscape;
};

// --drop-file takes the place of record 1 for this run.
StartFiles ReadStartFiles(FileSystem& files, Environment& environment,
                          const DoorArguments& arguments) {
  StartFiles start;
  start.configFile = arguments.configFile;
  start.usageError = arguments.usageError;
  start.idleSeconds = IdleSecondsOf(environment.Get(kIdleSecondsVariable));
  start.dszEscape = DszEscapeOf(environment.Get(kDszEscapeVariable));
  try {
    start.config = ReadDoorConfig(files, environment, start.configFile);
    if (!arguments.dropFile.empty()) start.config.dropFilePath = arguments.dropFile;
  } catch (...) {
    start.failure = std::current_exception();
    return start;
  }
  const Text& dropFile = start.config.dropFilePath;
  try {
    start.drop = ReadDropFile(files, environment, dropFile);
  } catch (const RuntimeError& error) {
    start.dropFileProblem = DropFileProblem(dropFile, error.number);
    start.failure = std::current_exception();
  } catch (...) {
    start.failure = std::current_exception();
  }
  return start;
}

// True when `port` is "fd:N" or "telnet:N" with N of 3 or more: a descriptor the BBS passed
// beside the standard ones, which can only be meant for the door.
bool NamesPassedDescriptor(const Text& port) {
  bool malformed = false;
  std::optional<InheritedConnection> connection = ReadInheritedConnection(port, &malformed);
  return connection && !connection->standardIo && connection->input >= 3;
}

// With a DOOR32.SYS or a DOOR.SYS of COM0: the caller's connection becomes COM1 for the door
// and the programs it starts: the descriptor the file names when the BBS passed one (3 or
// more); else a live standard input (a terminal or a socket), as several BBS packages run
// doors on standard input and output with comm type 2 and a handle of -1 or 0; else the port
// the file names. A BBS started by hand at a terminal thus still has its socket doors on
// their sockets. A DOOR32.SYS that could not be read names none, but a live standard input
// still carries the caller. A TARVOLIN_COM1 the SysOp set before the door started is kept as
// it is, whatever the file names.
void PutCallerOnCom1(Environment& environment, Terminal& terminal, const StartFiles& start) {
  if (environment.Get("TARVOLIN_COM1")) return;
  const Text& named = start.drop.callerPort;
  bool door32 = KindOfDropFile(start.config.dropFilePath) == DropFileKind::kDoor32Sys;
  if (named.empty() && !door32) return;
  Text port = !NamesPassedDescriptor(named) && terminal.InputIsLive()
                  ? Text(kStandardIoPort)
                  : named;
  if (!port.empty()) environment.Set("TARVOLIN_COM1", port);
}

// What COM`comPort` is, for the log: "COM1 /dev/ttyS0 (device)", "COM1 telnet:3 (telnet)",
// "COM2 - (none)" where the machine has no such port; "port unknown" without a drop file.
Text PortForLog(Environment& environment, const Text& comPort) {
  if (comPort.empty()) return "port unknown";
  int number = 0;
  std::from_chars(comPort.data(), comPort.data() + comPort.size(), number);
  std::string value = PortDevice(number, environment);
  bool malformed = false;
  std::optional<InheritedConnection> connection = ReadInheritedConnection(value, &malformed);
  const char* kind = value.empty()   ? "none"
                     : malformed     ? "malformed"
                     : !connection   ? "device"
                     : connection->telnet ? "telnet"
                     : connection->standardIo ? "stdio"
                                              : "fd";
  return "COM" + Escaped(comPort) + " " + (value.empty() ? Text("-") : Escaped(value)) + " (" +
         kind + ")";
}

// The visit log's first line: the caller's port and the drop file, as far as they were read,
// and the TARVOLIN.CFG read when it is not the usual one.
void LogStart(Environment& environment, VisitLog& log, const StartFiles& start) {
  log.Start(start.configFile);
  if (!start.failure) log.SetUser(start.drop.userNumber);
  const Text& dropFile = start.config.dropFilePath;
  Text event = "start " + PortForLog(environment, start.drop.comPort) + " drop " +
               (dropFile.empty() ? Text("-") : Escaped(dropFile));
  // The BBS's node, where a DOOR32.SYS or a DOOR.SYS names it, tells nodes apart in one log.
  if (!start.drop.node.empty()) event += " node " + Escaped(start.drop.node);
  // A TARVOLIN.CFG named on the command line is shown, so that a wrong path can be seen.
  if (start.configFile != kConfigFileName) event += " config " + Escaped(start.configFile);
  log.Add(event);
}

void MainSequence(const Services& services, Session& session, CallerLine& line,
                  const StartFiles& start) {
  Console& console = session.console;
  VisitLog& log = session.log;
  console.ClearScreen();
  LogStart(services.environment, log, start);
  // A command line or a setting the door cannot take ends it before the caller's line is
  // touched.
  Text refused;
  if (!start.usageError.empty()) {
    refused = Join({Escaped(start.usageError), ". ", kDoorUsage});
  } else if (!start.idleSeconds) {
    refused = Join({kIdleSecondsVariable, " must be whole seconds from 0 (no limit) to ",
                    std::to_string(kMostIdleSeconds), "."});
  } else if (!start.dszEscape) {
    refused = kDszEscapeRule;
  }
  if (!refused.empty()) {
    console.WriteLine({refused});
    log.Add(refused);
    return;
  }
  if (start.failure) {
    // The SysOp reads what is wrong with the drop file, then the failure report.
    if (!start.dropFileProblem.empty()) {
      const Text& dropFile = start.config.dropFilePath;
      console.WriteLine({Join({"The drop file ", dropFile, " ", start.dropFileProblem, "."})});
      log.Add("drop file " + Escaped(dropFile) + " " + start.dropFileProblem);
    }
    std::rethrow_exception(start.failure);
  }
  const DoorConfig& config = start.config;
  const DropInfo& drop = start.drop;
  Text lineSpec = Join({"COM", drop.comPort, ": ", drop.portSpeed, ",N,8,1"});

  // The not-found trap: from the lookup on, a failure (the caller missing from TARVOLIN.CFG
  // the usual one) ends the run with the not-found report to the caller. A failure inside
  // the report itself is not caught again: it ends the door through the failure report.
  try {
    ServeCaller(services, session, line, start.configFile, config, drop, lineSpec,
                KeyWaitLimitMs(*start.idleSeconds, SecondsLeftOf(drop)));
  } catch (const RuntimeError& error) {
    log.Add("not-found report (error " + std::to_string(static_cast<int>(error.number)) + ": " +
            ErrorMessage(error.number) + ")");
    SendNotFoundReport(session, services.serialPort, line, lineSpec, drop.ansiFlag);
  }
}

// The caller has gone: the SysOp reads it on the local console.
void TellCallerHungUp(Console& console) {
  console.WriteLineOnItsOwnRow({"Caller hung up."});
}

// The main sequence on the caller line, which is closed on the way out of every ending.
void DoorSteps(const Services& services, Session& session, const StartFiles& start) {
  // The break key is the local keyboard's Ctrl+Break or Ctrl+C.
  CallerLine line(services.serialPort, services.telnetHandOver, services.clock,
                  services.environment, [&session] { return session.keyboard.BreakKeyTyped(); });
  TellEndingBeforeClosing(session, [&] {
    try {
      MainSequence(services, session, line, start);
    } catch (const ProgramEnding& ending) {
      if (ending.kind == EndingKind::kHangUp) TellCallerHungUp(session.console);
      throw;
    }
  });
}

}  // namespace

int RunDoor(const DoorArguments& arguments, const Services& services) {
  StartFiles start = ReadStartFiles(services.files, services.environment, arguments);
  PutCallerOnCom1(services.environment, services.terminal, start);
  // With the caller on a connection inherited from the BBS (standard input and output, or
  // another descriptor) the local console is apart from standard input and output: nothing
  // of it, the failure report included, may reach the caller, and there is no keyboard to
  // make a key pause with.
  Terminal& console = ConsoleApartFromCaller(services.environment) ? services.consoleBesideCaller
                                                                   : services.terminal;
  // A BBS may hand over the caller's connection on standard error (or input or output) as
  // well: there it would carry the local screen, and DSZ's messages, to the caller.
  services.thisProcess.KeepStandardDescriptorsOffLine(CallerDescriptors(services.environment));
  int exitCode = RunProgram(Program::kDoor, services, console,
                            [&](Session& session) { DoorSteps(services, session, start); });
  return start.usageError.empty() ? exitCode : kDoorUsageExit;
}

}  // namespace tarvolin

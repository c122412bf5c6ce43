#include "common/visit_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/dos_files.h"
#include "common/errors.h"

namespace tarvolin {
namespace {

constexpr char kDefaultLogName[] = "TARVOLIN.LOG";
constexpr char kCutMark[] = "...";

const char* ProgramName(Program program) {
  return program == Program::kDoor ? "tarvolin" : "tarvoset";
}

// The failure report's line and its error number: "<report line> (error N)".
Text FailureEvent(Program program, const RuntimeError& error) {
  return Escaped(FailureReportLine(program, error)) + " (error " +
         std::to_string(static_cast<int>(error.number)) + ")";
}

// `safe` (an Escaped text) in at most `room` bytes: when longer, its start and "...", cut
// before an escape that would not fit whole.
Text CutAt(std::string_view safe, size_t room) {
  if (safe.size() <= room) return Text(safe);
  const size_t markLength = sizeof kCutMark - 1;
  safe = safe.substr(0, room - std::min(room, markLength));
  // A backslash in a safe text always begins a four-byte escape: keep it whole or not at all.
  size_t lastEscape = safe.rfind('\\');
  if (lastEscape != std::string_view::npos && safe.size() - lastEscape < 4) {
    safe = safe.substr(0, lastEscape);
  }
  return Text(safe) + kCutMark;
}

}  // namespace

Text LogTimeStamp(const LocalTime& time) {
  int offset = std::abs(time.utcOffsetMinutes);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.year,
                time.month, time.day, time.hour, time.minute, time.second,
                time.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return stamp;
}

Text LogLine(const LocalTime& time, Program program, int processId, std::string_view userNumber,
             std::string_view event) {
  Text line = LogTimeStamp(time) + " " + ProgramName(program) + "[" + std::to_string(processId) +
              "] user " + CutAt(userNumber, kLongestLogUser) + " ";
  line += CutAt(event, kLongestLogLine - 1 - line.size());  // the LF apart
  line += '\n';
  return line;
}

namespace {

// TARVOLIN.LOG in the directory of `configFile`: its text up to the last `\` or `/`, or
// past a drive, "X:".
Text LogNameBeside(const Text& configFile) {
  size_t cut = configFile.find_last_of("\\/");
  if (cut != Text::npos) {
    return Join({std::string_view(configFile).substr(0, cut + 1), kDefaultLogName});
  }
  if (configFile.size() >= 2 && configFile[1] == ':') {
    return Join({std::string_view(configFile).substr(0, 2), kDefaultLogName});
  }
  return kDefaultLogName;
}

}  // namespace

VisitLog::VisitLog(Program program, const Services& services, Console& console)
    : program_(program), services_(services), console_(console) {}

void VisitLog::TellFailure(ErrorNumber error) {
  if (failureTold_) return;
  failureTold_ = true;
  try {
    console_.WriteLineOnItsOwnRow(
        {"The visit log ", Escaped(hostPath_), " cannot be written: ", ErrorMessage(error)});
  } catch (...) {
    // Nothing more can be done for the log; the program goes on as it was.
  }
}

void VisitLog::Start(const Text& configFile) {
  std::optional<std::string> setting = services_.environment.Get("TARVOLIN_LOG");
  if (setting) {
    on_ = !setting->empty();
    hostPath_ = *setting;
    return;
  }
  on_ = true;
  hostPath_ = LogNameBeside(configFile);
  try {
    // Beside TARVOLIN.CFG, found as it is: in its directory, an existing file of that name in
    // any letter case.
    hostPath_ = HostPathOf(hostPath_, services_.files, services_.environment);
    if (hostPath_.front() != '/') hostPath_ = services_.files.CurrentDirectory() + "/" + hostPath_;
  } catch (const RuntimeError& error) {
    TellFailure(error.number);
    on_ = false;
  }
}

void VisitLog::SetUser(std::string_view userNumber) {
  // The field ends at a blank, so a blank of the number is escaped too; an empty one would
  // leave the field out.
  Text field = Escaped(userNumber, " ");
  userNumber_ = field.empty() ? Text("-") : field;
}

void VisitLog::Add(std::string_view event) {
  if (!on_) return;
  try {
    Text line = LogLine(services_.clock.LocalNow(), program_, services_.thisProcess.ProcessId(),
                        userNumber_, event);
    if (ErrorNumber error = services_.files.AppendLine(hostPath_, line)) TellFailure(error);
  } catch (const std::bad_alloc&) {
    // No memory for the line: the event goes unlogged and the program goes on.
  }
}

void VisitLog::AddEnding(const ProgramEnding& ending) {
  Program program = program_;
  Text why;
  switch (ending.kind) {
    case EndingKind::kNormal:
    case EndingKind::kInactivity:  // logged with its limit where the door tells the caller
      return;
    case EndingKind::kSignal:
      why = "ending signal";
      break;
    case EndingKind::kHangUp:
      why = "hang-up";
      break;
    case EndingKind::kBreak:
      why = "break";
      break;
    case EndingKind::kFailureReport:
      why = program == Program::kSetup && ending.error.number == kInputPastEndOfFile
                ? Text("end of input")
                : "failure report: " + FailureEvent(program, ending.error);
      break;
  }
  Add(program == Program::kSetup ? "configuration not replaced: " + why : why);
}

}  // namespace tarvolin

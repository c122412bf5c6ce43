// The visit log: one line for each event of a run (the door's start, the caller's choice, a
// transfer, the ending; the set-up program's result), appended to TARVOLIN.LOG beside
// TARVOLIN.CFG (in the current directory unless the door is given another TARVOLIN.CFG). TARVOLIN_LOG=PATH (a host path) puts it elsewhere;
// TARVOLIN_LOG set but empty turns it off. A line is
//   2026-12-21T07:05:09+01:00 tarvolin[4242] user 17 menu choice D
// the local time with its offset from UTC, the program and its process id, the caller's user
// number ("-" while unknown), the event. Each line is appended with one write, so that nodes
// sharing one log never mix their lines.
#pragma once

#include <string_view>

#include "common/console.h"
#include "common/door_config.h"
#include "common/ending.h"
#include "common/failure_report.h"
#include "common/text.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace tarvolin {

// The longest line, its LF included; a longer one is cut.
constexpr size_t kLongestLogLine = 1000;
// The longest user number field; a longer one is cut, so that the event always has room.
constexpr size_t kLongestLogUser = 40;

// "YYYY-MM-DDTHH:MM:SS+hh:mm" (or "-hh:mm"), the offset from UTC in hours and minutes.
Text LogTimeStamp(const LocalTime& time);

// The whole line of `event` (whose outside texts are Escaped already), ended by LF. A line
// longer than kLongestLogLine loses the end of its event, a user number longer than
// kLongestLogUser its end, never in the middle of an escape, and "..." then marks the cut.
Text LogLine(const LocalTime& time, Program program, int processId, std::string_view userNumber,
             std::string_view event);

// The log of one run of `program`, which tells `console` once when it cannot be written. It
// is off until Start.
class VisitLog {
 public:
  VisitLog(Program program, const Services& services, Console& console);
  VisitLog(const VisitLog&) = delete;
  VisitLog& operator=(const VisitLog&) = delete;

  // Starts the log: where it goes (TARVOLIN.LOG beside `configFile`, TARVOLIN.CFG's path,
  // unless TARVOLIN_LOG says otherwise) or that it is off, no user number yet.
  void Start(const Text& configFile = kConfigFileName);

  // The caller's user number (an outside text) for this line and every later one: Escaped,
  // its blanks as \x20 too, "-" when it is empty.
  void SetUser(std::string_view userNumber);

  // Appends the line of `event`. Never raises and never stops the program: the first line
  // that cannot be written writes one line on the local console saying so (the log's path and
  // the error); later failures of the run are silent.
  void Add(std::string_view event);

  // Logs how the program ended: for the door a hang-up, an ending signal, a break or the
  // failure report's line (its message and number); for the set-up program, any ending but
  // the normal one as the configuration not replaced and why. A normal ending logs nothing
  // (the program logs its own last event), nor does inactivity, which the door logs with its
  // limit as it tells the caller.
  void AddEnding(const ProgramEnding& ending);

 private:
  // Tells the SysOp, once a run, that the log cannot be written; the program goes on.
  void TellFailure(ErrorNumber error);

  Program program_;
  Services services_;
  Console& console_;
  bool on_ = false;
  Text hostPath_;             // where the lines go, when on
  Text userNumber_ = "-";     // Escaped already
  bool failureTold_ = false;  // the console has been told once that the log cannot be written
};

}  // namespace tarvolin

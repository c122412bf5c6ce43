/*
 * Pins the exact bytes of log lines and where they go. The formatting functions are called
 * directly with fixed times; the VisitLog tests run Start, SetUser where it matters and Add over
 * fake services, then read the fake files or terminal. Start must come first, as a log is off
 * until then, and TARVOLIN_LOG is erased before it because Start reads it.
 */
#include "common/visit_log.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "common/dsz_exit_codes.h"
#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

constexpr char kStamp[] = "2026-12-21T07:05:09+01:00";  // the fake clock's time

// The sign comes from the whole offset, not from its hours: -30 minutes has 0 hours, yet must read
// -00:30. The digits come from the absolute value, so -300 gives 5 and 0, hence -05:00.
TEST(VisitLog, TimeStampCarriesTheOffsetFromUtc) {
  struct Case {
    LocalTime time;
    const char* stamp;
  } cases[] = {
      {{2026, 12, 21, 7, 5, 9, 60}, "2026-12-21T07:05:09+01:00"},
      {{2027, 1, 2, 23, 59, 60, 0}, "2027-01-02T23:59:60+00:00"},
      {{2026, 7, 1, 0, 0, 0, -300}, "2026-07-01T00:00:00-05:00"},
      {{2026, 7, 1, 12, 30, 0, 330}, "2026-07-01T12:30:00+05:30"},
      {{2026, 7, 1, 12, 30, 0, -30}, "2026-07-01T12:30:00-00:30"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogTimeStamp(c.time), c.stamp);
}

TEST(VisitLog, ALineLongerThanTheLimitIsCutAndMarked) {
  LocalTime time{2026, 12, 21, 7, 5, 9, 60};
  std::string prefix = std::string(kStamp) + " tarvolin[4242] user 40 ";
  EXPECT_EQ(LogLine(time, Program::kDoor, 4242, "40", "menu choice D"), prefix + "menu choice D\n");
  EXPECT_EQ(LogLine(time, Program::kSetup, 7, "-", "x"),
            std::string(kStamp) + " tarvoset[7] user - x\n");

  // The prefix takes 49 bytes, which leaves 1000 - 1 - 49 = 950. One byte more makes the cut keep
  // 947 and add the three dots, so the line is exactly 1000 bytes long.
  size_t room = kLongestLogLine - 1 - prefix.size();  // for the event, the LF apart
  std::string fits(room, 'a');
  EXPECT_EQ(LogLine(time, Program::kDoor, 4242, "40", fits), prefix + fits + "\n");
  std::string cut = LogLine(time, Program::kDoor, 4242, "40", fits + "b");
  EXPECT_EQ(cut.size(), kLongestLogLine);
  EXPECT_EQ(cut, prefix + fits.substr(0, room - 3) + "...\n");

  // Escapes that the cut would split are left out whole, wherever the cut falls in them.
  for (size_t at = room - 6; at <= room - 3; ++at) {
    // The cut keeps 947 bytes, so escapes starting at 944 to 947 have 3, 2, 1 or 0 bytes of the
    // first one inside it, and only the letters may remain.
    std::string event = std::string(at, 'a') + Escaped("\n\n\n");
    std::string line = LogLine(time, Program::kDoor, 4242, "40", event);
    EXPECT_LE(line.size(), kLongestLogLine) << at;
    std::string kept = line.substr(prefix.size(), line.size() - prefix.size() - 4);
    EXPECT_EQ(kept.substr(at).find_first_not_of("\\x0A"), std::string::npos) << at << kept;
    // The character check alone would accept a broken escape such as "\x0"; a length that is no
    // multiple of 4 gives it away.
    EXPECT_EQ((kept.size() - at) % 4, 0u) << at << ": " << kept.substr(at);
  }
}

// The direction matters for kDszDone, and a code without a word of its own, such as 9, comes out
// as its number.
TEST(VisitLog, AdapterExitCodesAsWords) {
  struct Case {
    int exitCode;
    bool upload;
    const char* word;
  } cases[] = {
      {kDszDone, false, "sent"},          {kDszDone, true, "received"},
      {kDszFailed, false, "failed"},      {kDszUsageExit, true, "usage"},
      {kDszCancelled, true, "cancelled"}, {kDszIdle, false, "idle"},
      {kDszRefused, true, "refused"},     {kDszLineClosed, false, "line-closed"},
      {kDszAskedToEnd, true, "asked-to-end"}, {kDszSkipped, false, "skipped"},
      {9, false, "exit 9"},
      {137, true, "exit 137"},
  };
  for (const Case& c : cases) EXPECT_EQ(DszResultWord(c.exitCode, c.upload), c.word);
}

// Where the lines go: TARVOLIN.LOG beside TARVOLIN.CFG (an existing one in any letter case),
// TARVOLIN_LOG's path, or nowhere when that is empty.
TEST(VisitLog, TheLogsPlaceFollowsTheSetting) {
  struct Case {
    const char* name;
    const char* setting;  // nullptr: unset
    const char* existing;  // a log already there
    const char* path;      // where the line goes; nullptr: nowhere
  } cases[] = {
      {"beside TARVOLIN.CFG", nullptr, nullptr, "/work/TARVOLIN.LOG"},
      {"an existing one in lower case", nullptr, "/work/tarvolin.log", "/work/tarvolin.log"},
      {"named", "/var/log/nodes.log", nullptr, "/var/log/nodes.log"},
      {"off", "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.environment.variables.erase("TARVOLIN_LOG");
    // Null leaves the variable unset, which selects the default place; an empty string sets it,
    // which turns the log off.
    if (c.setting) fake.environment.variables["TARVOLIN_LOG"] = c.setting;
    fake.files.directories.insert("/var/log");
    if (c.existing) fake.files.AddFile(c.existing, "earlier\n");
    Console console(fake.terminal, fake.environment);
    VisitLog log(Program::kDoor, fake.services(), console);
    log.Start();
    log.SetUser("40");
    log.Add("menu choice Q");
    std::string line = std::string(kStamp) + " tarvolin[4242] user 40 menu choice Q\n";
    if (c.path) {
      EXPECT_EQ(fake.files.files[c.path], (c.existing ? "earlier\n" : "") + line) << c.name;
      // With tarvolin.log already there, a second file would mean its letter case was not matched
      // and a new log was begun.
      EXPECT_EQ(fake.files.files.size(), 1u) << c.name;
    } else {
      EXPECT_TRUE(fake.files.files.empty()) << c.name;
    }
  }
}

// The user number is one field of the line: nothing in it ends the line or adds a field, and
// however long it is the event stays.
TEST(VisitLog, TheUserNumberFromTheDropFileIsOneSafeField) {
  std::string escapes;
  // Fifteen escapes and "12" make 62 bytes, over the limit of 40. The first 37 hold eight whole
  // escapes and 3 bytes of a ninth, which is dropped before the dots are added.
  for (int i = 0; i < 15; ++i) escapes += "\x1b";
  struct Case {
    std::string number;
    std::string field;
  } cases[] = {
      {"4\x1b[0m\r\n0", "4\\x1B[0m\\x0D\\x0A0"},
      {"4 0 menu choice D", "4\\x200\\x20menu\\x20choice\\x20D"},
      {"", "-"},
      {std::string(2000, '7'), std::string(kLongestLogUser - 3, '7') + "..."},
      {"12" + escapes, "12" + std::string("\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B") + "..."},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.environment.variables.erase("TARVOLIN_LOG");
    Console console(fake.terminal, fake.environment);
    VisitLog log(Program::kDoor, fake.services(), console);
    log.Start();
    log.SetUser(c.number);
    log.Add("hang-up");
    EXPECT_EQ(fake.files.files["/work/TARVOLIN.LOG"],
              std::string(kStamp) + " tarvolin[4242] user " + c.field + " hang-up\n")
        << c.number;
  }
}

TEST(VisitLog, ALogThatCannotBeWrittenIsToldOnceOnTheConsole) {
  FakeServices fake;
  fake.environment.variables.erase("TARVOLIN_LOG");
  // A directory under the log's own name makes the appends fail.
  fake.files.directories.insert("/work/TARVOLIN.LOG");
  Console console(fake.terminal, fake.environment);
  VisitLog log(Program::kDoor, fake.services(), console);
  log.Start();
  log.Add("start");
  log.Add("menu choice Q");
  EXPECT_EQ(fake.terminal.output,
            "The visit log /work/TARVOLIN.LOG cannot be written: Path/File access error\r\n");

  // Each VisitLog remembers for itself whether it has told the failure, so a new one on the same
  // console repeats the message.
  VisitLog next(Program::kDoor, fake.services(), console);  // the next run tells it again
  next.Start();
  next.Add("start");
  EXPECT_NE(fake.terminal.output.find("error\r\nThe visit log "), std::string::npos);
}

}  // namespace
}  // namespace tarvolin

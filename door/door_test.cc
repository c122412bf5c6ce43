// The whole door on the fake platform, for what no real peer shows: modem lines held low,
// keys typed at the local console during the waits, time passing by the hour.
#include "door/door.h"

#include <gtest/gtest.h>

#include "common/console.h"
#include "platform/fake/fake_services.h"
#include "tests/door_node.h"
#include "tests/screen_model.h"

namespace tarvolin {
namespace {

// The local screen as the door's console shows it: the fake terminal, or the console beside
// the caller when the caller has standard input and output (the door writes on one of them).
testing::ScreenModel Shown(const FakeServices& fake) {
  return testing::ScreenAfter(fake.terminal.output + fake.consoleBesideCaller.output,
                              fake.terminal.rows, fake.terminal.columns);
}

// The drop file of these tests, with `line16` (the caller's seconds left) as its line 16.
std::string ChainTxt(const std::string& line16 = "x") {
  std::string drop;
  for (int n = 1; n <= 32; ++n) {
    const char* value = n == 1 ? "40" : n == 14 ? "0" : n == 16 ? line16.c_str()
                      : n == 21 ? "1" : n == 22 ? "The BBS" : n == 23 ? "Sam"
                      : n == 31 ? "2400" : "x";
    drop += std::string(value) + "\r\n";
  }
  return drop;
}

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n40\r\n3\r\n");
    fake.files.AddFile("/BBS/CHAIN.TXT", ChainTxt());
  }

  // Runs the door to its end; its exit code.
  int RunToTheEnd() { return RunDoor({}, fake.services()); }

  int64_t ElapsedMs() const { return fake.clock.now - start_; }

  FakeServices fake;
  int64_t start_ = fake.clock.now;
};

TEST_F(DoorTest, CtrlCWhileOpeningWaitsForDsrGivesTheBreakEnding) {
  fake.serialPort.lines.dsr = false;
  fake.serialPort.At(4000, [&] { fake.terminal.Type("\x03"); });
  fake.terminal.typedLater = {" "};
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_LT(ElapsedMs(), 10000) << "ended before the open time-out";
  EXPECT_EQ(Shown(fake).Row(3), "Sam thanks you for playing Kestrion on The BBS");
  EXPECT_EQ(Shown(fake).Row(13), "*Break*");
  EXPECT_EQ(Shown(fake).Row(14), "Hit any key to return to system");
  EXPECT_TRUE(fake.terminal.typedLater.empty()) << "the key pause waited for a key";
  EXPECT_EQ(fake.serialPort.sent, "");
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.terminal.rawMode) << "terminal restored";
}

TEST_F(DoorTest, TheBreakIsWrittenWhileTheLineIsStillHeldAndTheLineClosedBeforeThePause) {
  fake.serialPort.lines.dsr = false;
  fake.serialPort.At(4000, [&] { fake.terminal.Type("\x03"); });
  fake.terminal.typedLater = {" "};
  std::string claimedAtBreak = "(not written)";
  bool dtrAtPause = true;
  fake.terminal.atWrite = [&](std::string_view bytes) {
    std::string after = fake.terminal.output + std::string(bytes);
    if (claimedAtBreak == "(not written)" && after.find("*Break*") != std::string::npos) {
      claimedAtBreak = fake.serialPort.claimed;
    }
    if (after.find("Hit any key") != std::string::npos) dtrAtPause = fake.serialPort.dtr;
  };
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(claimedAtBreak, "/dev/ttyS0");
  EXPECT_FALSE(dtrAtPause) << "the line is closed before the key pause";
}

TEST_F(DoorTest, TheKeyWaitDoesNotLookAtTheLocalKeyboard) {
  fake.environment.variables["TARVOLIN_IDLE_SECONDS"] = "0";
  fake.serialPort.At(1000, [&] { fake.terminal.Type("\x03"); });
  fake.serialPort.At(3 * 3600 * 1000, [&] { fake.serialPort.Type("q"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_GE(ElapsedMs(), 3 * 3600 * 1000);
  EXPECT_EQ(Shown(fake).Row(13), "") << "no *Break*";
  EXPECT_FALSE(fake.terminal.input.empty()) << "the Ctrl+C was never read";
}

TEST_F(DoorTest, KeysTypedWhileTheMenuIsSentAreLost) {
  fake.serialPort.room = 10;  // the menu leaves slowly
  fake.serialPort.At(1000, [&] {
    fake.serialPort.Type("q");
    fake.serialPort.room = SIZE_MAX;
  });
  fake.serialPort.At(5000, [&] { fake.serialPort.Type("Q"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_GE(ElapsedMs(), 5000) << "the q typed during the menu did not count";
  EXPECT_TRUE(fake.serialPort.sent.ends_with("     Q) Quit back to BBS\r\n\r"))
      << "the whole menu went out";
}

// No byte from the caller for the limit (the setting, or the caller's time left when that is
// shorter): the caller gets the menu and then the reason on a row of its own, nothing else;
// the SysOp reads it below the local menu; the line is closed and there is no key pause.
TEST_F(DoorTest, NoKeyForTheLimitTellsTheCallerAndTheSysOpAndEndsAsAfterQuit) {
  struct Case {
    const char* setting;  // nullptr: unset
    const char* secondsLeft;
    int64_t endsAtMs;
    const char* waited;
  } cases[] = {
      {nullptr, "x", 300000, "5 minutes"},
      {"90", "x", 90000, "90 seconds"},
      {"60", "", 60000, "1 minute"},
      {"1", "0.00", 1000, "1 second"},
      {nullptr, "    30.00", 30000, "30 seconds"},
      {"0", "  120.75", 120000, "2 minutes"},
      {"10", "-5.00", 10000, "10 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waited);
    FakeServices local;
    local.files.AddFile("/work/TARVOLIN.CFG", fake.files.files["/work/TARVOLIN.CFG"]);
    local.files.AddFile("/BBS/CHAIN.TXT", ChainTxt(c.secondsLeft));
    if (c.setting) local.environment.variables["TARVOLIN_IDLE_SECONDS"] = c.setting;
    local.terminal.typedLater = {" "};
    int64_t start = local.clock.now;
    EXPECT_EQ(RunDoor({}, local.services()), 0);
    EXPECT_EQ(local.clock.now - start, c.endsAtMs);
    EXPECT_EQ(local.serialPort.sent, testing::MenuBytes(false) + "\r\nNo key for " +
                                         c.waited + ": back to the BBS.\r\n");
    EXPECT_EQ(Shown(local).Row(13),
              std::string("No key from the caller for ") + c.waited + ": back to the BBS.");
    EXPECT_EQ(Shown(local).Row(14), "") << "no key pause";
    EXPECT_FALSE(local.terminal.typedLater.empty()) << "no key pause";
    EXPECT_EQ(local.serialPort.claimed, "");
    EXPECT_FALSE(local.serialPort.dtr);
    EXPECT_TRUE(local.programs.runs.empty());
  }
}

// Every byte restarts the count, a key that chooses nothing as well; one just in time
// leaves the door waiting on.
TEST_F(DoorTest, EachByteFromTheCallerRestartsTheCount) {
  fake.environment.variables["TARVOLIN_IDLE_SECONDS"] = "10";
  fake.serialPort.At(9999, [&] { fake.serialPort.Type("x"); });
  fake.serialPort.At(9999 + 9999, [&] { fake.serialPort.Type("\r"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(ElapsedMs(), 9999 + 9999 + 10000);
  EXPECT_EQ(Shown(fake).Row(13), "No key from the caller for 10 seconds: back to the BBS.");
}

TEST_F(DoorTest, AKeyInTimeChoosesAsBefore) {
  fake.environment.variables["TARVOLIN_IDLE_SECONDS"] = "10";
  fake.serialPort.At(9999, [&] { fake.serialPort.Type("q"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(ElapsedMs(), 9999);
  EXPECT_EQ(fake.serialPort.sent, testing::MenuBytes(false));
  EXPECT_EQ(Shown(fake).Row(13), "");
}

// A line that cannot be opened again for the reason (DSR gone) costs only the caller's row:
// the SysOp still reads it, and the call ends as it would have, not with the not-found report.
TEST_F(DoorTest, ALineThatWillNotReopenForTheReasonStillEndsTheCallForInactivity) {
  fake.environment.variables["TARVOLIN_IDLE_SECONDS"] = "10";
  fake.serialPort.At(5000, [&] { fake.serialPort.lines.dsr = false; });
  fake.terminal.outputIsTerminal = false;
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(fake.serialPort.sent, testing::MenuBytes(false));
  EXPECT_EQ(Shown(fake).Row(13), "No key from the caller for 10 seconds: back to the BBS.");
  EXPECT_EQ(fake.terminal.output.find("Device timeout"), std::string::npos)
      << fake.terminal.output;
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
}

// A setting the door cannot take: one line for the SysOp, and the door ends before the line
// is touched, with no key pause.
TEST_F(DoorTest, ABadInactivitySettingEndsTheDoorAtOnceWithALocalLine) {
  for (const char* setting : {"-1", "86401", "abc", " 5", "", "5 ", "123456"}) {
    SCOPED_TRACE(std::string("\"") + setting + "\"");
    FakeServices local;
    local.files.AddFile("/work/TARVOLIN.CFG", fake.files.files["/work/TARVOLIN.CFG"]);
    local.files.AddFile("/BBS/CHAIN.TXT", fake.files.files["/BBS/CHAIN.TXT"]);
    local.environment.variables["TARVOLIN_IDLE_SECONDS"] = setting;
    local.terminal.typedLater = {" "};
    EXPECT_EQ(RunDoor({}, local.services()), 0);
    EXPECT_EQ(Shown(local).Row(0),
              "TARVOLIN_IDLE_SECONDS must be whole seconds from 0 (no limit) to 86400.");
    EXPECT_EQ(Shown(local).Row(1), "");
    EXPECT_TRUE(local.serialPort.log.empty()) << "the line was never claimed";
    EXPECT_EQ(local.serialPort.sent, "");
    EXPECT_FALSE(local.terminal.typedLater.empty()) << "no key pause";
  }
}

const std::string kUploadCommand = "DSZ port 1 speed 2400 ha on rz C:\\GAME\\PLAYER3.TRN";

// The bytes the caller gets and the blank local screen are shown end to end; here the pause's
// length, the modem lines and the port, which only the fakes show.
TEST_F(DoorTest, CallerNotListedPausesFiveSecondsWithTheLineLetGoAndDtrAndRtsLow) {
  fake.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n41\r\n3\r\n");
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_GE(ElapsedMs(), 5000);
  EXPECT_LT(ElapsedMs(), 5200);
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
  EXPECT_TRUE(fake.programs.runs.empty());
}

TEST_F(DoorTest, AKeyAtTheLocalConsoleEndsTheReportsPauseAtOnce) {
  fake.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n");
  fake.terminal.Type("k");
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(fake.serialPort.sent, testing::kNotFoundRows);
  EXPECT_LT(ElapsedMs(), 100);
}

TEST_F(DoorTest, ALineThatFailsToOpenTwiceEndsThroughTheFailureReport) {
  fake.serialPort.lines.dsr = false;
  fake.terminal.outputIsTerminal = false;
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_GE(ElapsedMs(), 2 * (10000 - 55)) << "two open time-outs (counted in whole ticks)";
  EXPECT_TRUE(fake.terminal.output.find("\r\nDevice timeout in line No line number in module "
                                        "TARVOLIN at address ") != std::string::npos)
      << fake.terminal.output;
  EXPECT_EQ(fake.serialPort.sent, "");
  EXPECT_FALSE(fake.serialPort.dtr);
}

TEST_F(DoorTest, DownloadRunsDszWithThePortLentOutAndClosesTheLineAfter) {
  fake.programs.onPath["dsz"] = "/usr/bin/dsz";
  bool lentOut = false;
  fake.programs.duringRun = [&] {
    lentOut = fake.serialPort.claimed.empty() && fake.serialPort.dtr && !fake.serialPort.rts &&
              !fake.terminal.rawMode;
  };
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("xd"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  ASSERT_EQ(fake.programs.runs.size(), 1u);
  EXPECT_EQ(fake.programs.runs[0].arguments,
            (std::vector<std::string>{"/usr/bin/dsz", "port", "1", "speed", "2400", "ha", "on",
                                      "est", "0", "x", "sz", "C:\\GAME\\PLAYER3.RST"}));
  EXPECT_TRUE(lentOut) << "port released, DTR high, RTS low, terminal restored while DSZ runs";
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
}

// The removal of the old turn file before DSZ, the command and the local line are shown end to
// end; here the modem lines after the upload, which only the fakes show.
TEST_F(DoorTest, UploadClosesTheLineAfterDszWithDtrAndRtsLow) {
  fake.environment.variables["COMSPEC"] = "/opt/command";
  fake.files.AddFile("/GAME/PLAYER3.TRN", "old turn");
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("u"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  ASSERT_EQ(fake.programs.runs.size(), 1u);
  EXPECT_EQ(fake.programs.runs[0].arguments,
            (std::vector<std::string>{"/opt/command", "/C", kUploadCommand}));
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
}

// The old turn file through an upload, for what real programs rarely show: a move the host
// refuses, an interpreter that cannot start, an old file that cannot be put back.
TEST_F(DoorTest, TheOldTurnFileIsKeptUntilANewOneHasArrived) {
  struct Case {
    const char* name;
    bool arrives;                 // DSZ puts a new turn file in place
    StartOutcome outcome;         // starting the interpreter
    bool moveFails;               // the host refuses to move the old file aside
    bool putBackFails;            // ... or back
    const char* turnFile;         // what /GAME/PLAYER3.TRN holds after the door
    const char* localLine;        // expected on row 13
  } cases[] = {
      {"NewArrives", true, StartOutcome::kRan, false, false, "new turn", ""},
      {"NothingArrives", false, StartOutcome::kRan, false, false, "old turn", ""},
      {"InterpreterFails", false, StartOutcome::kFailed, false, false, "old turn", ""},
      {"MoveRefused", true, StartOutcome::kRan, true, false, "new turn",
       "C:\\GAME\\PLAYER3.TRN was not found.  Now ULing a NEW TRN file."},
      {"PutBackRefused", false, StartOutcome::kRan, false, true, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices local;
    local.files.AddFile("/work/TARVOLIN.CFG", fake.files.files["/work/TARVOLIN.CFG"]);
    local.files.AddFile("/BBS/CHAIN.TXT", fake.files.files["/BBS/CHAIN.TXT"]);
    local.files.AddFile("/GAME/PLAYER3.TRN", "old turn");
    local.environment.variables["COMSPEC"] = "/opt/command";
    local.programs.outcome = c.outcome;
    if (c.moveFails) local.files.failNext[FakeFileSystem::kRename] = kPathFileAccessError;
    bool oldOutOfTheWay = false;
    local.programs.duringRun = [&] {
      oldOutOfTheWay = !local.files.Exists("/GAME/PLAYER3.TRN");
      if (c.arrives) local.files.files["/GAME/PLAYER3.TRN"] = "new turn";
      if (c.putBackFails) local.files.failNext[FakeFileSystem::kRename] = kPathFileAccessError;
    };
    local.serialPort.At(1000, [&] { local.serialPort.Type("u"); });
    EXPECT_EQ(RunDoor({}, local.services()), 0);
    EXPECT_EQ(oldOutOfTheWay, !c.moveFails && c.outcome == StartOutcome::kRan);
    EXPECT_EQ(Shown(local).Row(13).starts_with("C:\\GAME\\PLAYER3.TRN was not found"),
              *c.localLine != '\0')
        << Shown(local).Row(13);
    if (*c.localLine) {
      EXPECT_EQ(Shown(local).Row(13), c.localLine);
    }
    if (c.turnFile == nullptr) {
      // Still set aside: the player's next upload puts it back first.
      EXPECT_FALSE(local.files.Exists("/GAME/PLAYER3.TRN"));
      oldOutOfTheWay = false;
      local.programs.duringRun = [&] { oldOutOfTheWay = !local.files.Exists("/GAME/PLAYER3.TRN"); };
      local.serialPort.At(1000, [&] { local.serialPort.Type("u"); });
      EXPECT_EQ(RunDoor({}, local.services()), 0);
      EXPECT_TRUE(oldOutOfTheWay);
      EXPECT_EQ(Shown(local).Row(13).find("was not found"), std::string::npos)
          << Shown(local).Row(13);
    }
    EXPECT_EQ(local.files.files["/GAME/PLAYER3.TRN"], c.turnFile ? c.turnFile : "old turn");
    std::vector<std::string> names;
    ASSERT_TRUE(local.files.ListDirectory("/GAME", &names));
    EXPECT_EQ(names, std::vector<std::string>{"PLAYER3.TRN"}) << "nothing left beside it";
  }
}

// The local line's text is shown end to end; here its place on the local screen, the row
// below the local menu.
TEST_F(DoorTest, UploadWithoutAnOldTurnFileSaysSoOnTheRowBelowTheLocalMenu) {
  fake.environment.variables["COMSPEC"] = "/opt/command";
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("U"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(Shown(fake).Row(13), "C:\\GAME\\PLAYER3.TRN was not found.  Now ULing a NEW TRN file.");
}

// The local line and what the caller gets are shown end to end; here its place on the local
// screen and the modem lines after it.
TEST_F(DoorTest, MissingDszSaysSoOnTheRowBelowTheLocalMenuAndDropsDtr) {
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("d"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(Shown(fake).Row(13), "Bad command or file name");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
}

// An interpreter that cannot start, for want of memory or otherwise, ends either transfer with
// the not-found report; the upload is never started again. (A command too long to run is
// shown end to end.)
TEST_F(DoorTest, AnInterpreterThatCannotStartEndsWithTheNotFoundReportOnce) {
  struct Case {
    const char* name;
    const char* key;
    StartOutcome outcome;
  } cases[] = {{"DownloadStartFails", "d", StartOutcome::kFailed},
               {"UploadStartFails", "u", StartOutcome::kFailed},
               {"UploadWithoutMemory", "u", StartOutcome::kNoMemory}};
  for (const Case& c : cases) {
    FakeServices local;
    local.files.AddFile("/work/TARVOLIN.CFG", fake.files.files["/work/TARVOLIN.CFG"]);
    local.files.AddFile("/BBS/CHAIN.TXT", fake.files.files["/BBS/CHAIN.TXT"]);
    local.environment.variables["COMSPEC"] = "/opt/command";
    local.programs.outcome = c.outcome;
    local.serialPort.At(1000, [&] { local.serialPort.Type(c.key); });
    EXPECT_EQ(RunDoor({}, local.services()), 0) << c.name;
    EXPECT_EQ(local.programs.runs.size(), 1u) << c.name;
    EXPECT_TRUE(local.serialPort.sent.ends_with(testing::kNotFoundRows)) << c.name;
    EXPECT_EQ(local.serialPort.sent.find("I am unable"),
              local.serialPort.sent.rfind("I am unable")) << c.name << ": the report came once";
    EXPECT_FALSE(local.serialPort.dtr) << c.name;
  }
}

}  // namespace
}  // namespace tarvolin

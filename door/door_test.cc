// The whole door on the fake platform, for what no real peer shows: modem lines held low,
// keys typed at the local console during the waits, time passing by the hour.
#include "door/door.h"

#include <gtest/gtest.h>

#include "common/console.h"
#include "platform/fake/fake_platform.h"
#include "platform/keyboard.h"

namespace tarvolin {
namespace {

class DoorTest : public testing::Test {
 protected:
  void SetUp() override {
    DiscardKeys();
    fake.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n40\r\n3\r\n");
    std::string drop;
    for (int n = 1; n <= 32; ++n) {
      const char* value = n == 1 ? "40" : n == 14 ? "0" : n == 21 ? "1" : n == 22 ? "The BBS"
                        : n == 23 ? "Sam" : n == 31 ? "2400" : "x";
      drop += std::string(value) + "\r\n";
    }
    fake.files.AddFile("/BBS/CHAIN.TXT", drop);
  }

  // Runs the door to its end; its exit code.
  int RunToTheEnd() {
    try {
      RunDoor();
    } catch (const FakeExit& exit) {
      return exit.code;
    }
    return -1;
  }

  int64_t ElapsedMs() const { return fake.clock.now - start_; }

  FakePlatform fake;
  int64_t start_ = fake.clock.now;
};

TEST_F(DoorTest, CtrlCWhileOpeningWaitsForDsrGivesTheBreakEnding) {
  fake.serialPort.lines.dsr = false;
  fake.serialPort.At(4000, [&] { fake.terminal.Type("\x03"); });
  fake.terminal.typedLater = {" "};
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_LT(ElapsedMs(), 10000) << "ended before the open time-out";
  EXPECT_EQ(ScreenRow(3), "Sam thanks you for playing Kestrion on The BBS");
  EXPECT_EQ(ScreenRow(13), "*Break*");
  EXPECT_EQ(ScreenRow(14), "Hit any key to return to system");
  EXPECT_TRUE(fake.terminal.typedLater.empty()) << "the key pause waited for a key";
  EXPECT_EQ(fake.serialPort.sent, "");
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.terminal.rawMode) << "terminal restored";
}

TEST_F(DoorTest, TheKeyWaitDoesNotLookAtTheLocalKeyboard) {
  fake.serialPort.At(1000, [&] { fake.terminal.Type("\x03"); });
  fake.serialPort.At(3 * 3600 * 1000, [&] { fake.serialPort.Type("q"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_GE(ElapsedMs(), 3 * 3600 * 1000);
  EXPECT_EQ(ScreenRow(13), "") << "no *Break*";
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

// The report to a caller the door cannot serve: the exact bytes, after the ANSI clear when
// line 14 is "1".
std::string NotFoundBytes(bool ansi) {
  return std::string(ansi ? "\x1B[1J\r" : "") +
         "\r\n\r\n\r\n\r"
         "I am unable to find your user number in the configuration file.\r\n\r"
         "If you are playing this game please inform the SysOp of this error.\r\n\r"
         "If you are not playing at this time, please let the SysOp\r\n\r"
         "know that you would like to be in the next game.";
}

const std::string kDownloadCommand = "DSZ port 1 speed 2400 ha on est 0 x sz C:\\GAME\\PLAYER3.RST";
const std::string kUploadCommand = "DSZ port 1 speed 2400 ha on rz C:\\GAME\\PLAYER3.TRN";

TEST_F(DoorTest, CallerNotListedGetsTheReportWithABlankLocalScreenThenFiveSeconds) {
  fake.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n41\r\n3\r\n");
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(fake.serialPort.sent, NotFoundBytes(false));
  for (int row = 0; row < 25; ++row) EXPECT_EQ(ScreenRow(row), "") << "row " << row;
  EXPECT_GE(ElapsedMs(), 5000);
  EXPECT_LT(ElapsedMs(), 5200);
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
  EXPECT_TRUE(fake.process.runs.empty());
}

TEST_F(DoorTest, AKeyAtTheLocalConsoleEndsTheReportsPauseAtOnce) {
  fake.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n");
  fake.terminal.Type("k");
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(fake.serialPort.sent, NotFoundBytes(false));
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
  fake.process.programs["dsz"] = "/usr/bin/dsz";
  bool lentOut = false;
  fake.process.duringRun = [&] {
    lentOut = fake.serialPort.claimed.empty() && fake.serialPort.dtr && !fake.serialPort.rts &&
              !fake.terminal.rawMode;
  };
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("xd"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  ASSERT_EQ(fake.process.runs.size(), 1u);
  EXPECT_EQ(fake.process.runs[0].arguments,
            (std::vector<std::string>{"/usr/bin/dsz", "port", "1", "speed", "2400", "ha", "on",
                                      "est", "0", "x", "sz", "C:\\GAME\\PLAYER3.RST"}));
  EXPECT_TRUE(lentOut) << "port released, DTR high, RTS low, terminal restored while DSZ runs";
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.serialPort.rts);
}

TEST_F(DoorTest, UploadRemovesTheOldTurnFileBeforeDszWithoutALocalLine) {
  fake.environment.variables["COMSPEC"] = "/opt/command";
  fake.files.AddFile("/GAME/PLAYER3.TRN", "old turn");
  bool removedBefore = false;
  fake.process.duringRun = [&] { removedBefore = !fake.files.files.count("/GAME/PLAYER3.TRN"); };
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("u"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_TRUE(removedBefore);
  ASSERT_EQ(fake.process.runs.size(), 1u);
  EXPECT_EQ(fake.process.runs[0].arguments,
            (std::vector<std::string>{"/opt/command", "/C", kUploadCommand}));
  EXPECT_EQ(ScreenRow(13), "");
  EXPECT_FALSE(fake.serialPort.dtr);
}

TEST_F(DoorTest, UploadWithoutAnOldTurnFileSaysSoLocallyAndGoesOn) {
  fake.environment.variables["COMSPEC"] = "/opt/command";
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("U"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(ScreenRow(13), "C:\\GAME\\PLAYER3.TRN was not found.  Now ULing a NEW TRN file.");
  EXPECT_EQ(fake.process.runs.size(), 1u);
  EXPECT_EQ(fake.serialPort.sent.find("I am unable"), std::string::npos);
}

TEST_F(DoorTest, MissingDszEndsTheDoorAsAfterAGoodTransfer) {
  fake.serialPort.At(1000, [&] { fake.serialPort.Type("d"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_EQ(ScreenRow(13), "Bad command or file name");
  EXPECT_EQ(fake.serialPort.sent.find("I am unable"), std::string::npos);
  EXPECT_FALSE(fake.serialPort.dtr);
}

// A command that is too long, or an interpreter that cannot start, ends either transfer with
// the not-found report; the upload is never started again.
TEST_F(DoorTest, ACommandThatCannotRunEndsWithTheNotFoundReportOnce) {
  struct Case {
    const char* key;
    bool longDirectory;
    StartOutcome outcome;
    size_t runs;
  } cases[] = {{"d", true, StartOutcome::kRan, 0},      {"u", true, StartOutcome::kRan, 0},
               {"d", false, StartOutcome::kFailed, 1},  {"u", false, StartOutcome::kFailed, 1},
               {"u", false, StartOutcome::kNoMemory, 1}};
  for (const Case& c : cases) {
    FakePlatform local;
    DiscardKeys();
    std::string directory = c.longDirectory ? "C:\\" + std::string(100, 'G') : "C:\\GAME";
    local.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\n" + directory + "\r\n40\r\n3\r\n");
    local.files.AddFile("/BBS/CHAIN.TXT", fake.files.files["/BBS/CHAIN.TXT"]);
    local.environment.variables["COMSPEC"] = "/opt/command";
    local.process.outcome = c.outcome;
    local.serialPort.At(1000, [&] { local.serialPort.Type(c.key); });
    int code = -1;
    try {
      RunDoor();
    } catch (const FakeExit& exit) {
      code = exit.code;
    }
    EXPECT_EQ(code, 0) << c.key;
    EXPECT_EQ(local.process.runs.size(), c.runs) << c.key;
    EXPECT_TRUE(local.serialPort.sent.ends_with(NotFoundBytes(false))) << c.key;
    EXPECT_EQ(local.serialPort.sent.find("I am unable"),
              local.serialPort.sent.rfind("I am unable")) << c.key << ": the report came once";
    EXPECT_FALSE(local.serialPort.dtr) << c.key;
  }
}

}  // namespace
}  // namespace tarvolin

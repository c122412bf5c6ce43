/*
 * Checks the failure report at two levels: the text built from a RuntimeError, and whole runs of
 * RunProgram against fake services. In the runs a step raises an error, ends by break or simply
 * returns, and the test then reads what the fake terminal, files and keys were left with. Each run
 * is expected to return 0, a failed one too, so the outcome shows on the console and not in the
 * exit code.
 */
#include "common/failure_report.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/config_writer.h"
#include "common/console.h"
#include "common/ending.h"
#include "common/program.h"
#include "platform/fake/fake_services.h"
#include "tests/outcome.h"
#include "tests/screen_model.h"

namespace tarvolin {
namespace {

// The local screen as the fake terminal shows it.
testing::ScreenModel Shown(const FakeServices& fake) {
  return testing::ScreenAfter(fake.terminal.output, fake.terminal.rows, fake.terminal.columns);
}

TEST(FailureReport, DoorLineNamesTheLineTheModuleAndTheAddress) {
  RuntimeError error{kFileNotFound, 0x46B4, 0x17};
  // Small values are padded to four digits: 0x17 prints as 0017.
  EXPECT_EQ(FailureReportLine(Program::kDoor, error),
            "File not found in line No line number in module TARVOLIN at address 46B4:0017");
  EXPECT_EQ(FailureReportLine(Program::kSetup, RuntimeError{kPermissionDenied, 0xABCD, 0x1}),
            "Permission denied in module TARVOSET at address ABCD:0001");
  EXPECT_EQ(FailureReportLine(Program::kSetup, RuntimeError{static_cast<ErrorNumber>(8), 0, 0}),
            "Unprintable error in module TARVOSET at address 0000:0000");
}

TEST(FailureReport, MessagesOfTheTable) {
  EXPECT_EQ(ErrorMessage(kIllegalFunctionCall), "Illegal function call");
  EXPECT_EQ(ErrorMessage(kCommunicationBufferOverflow), "Communication-buffer overflow");
  EXPECT_EQ(ErrorMessage(kPathFileAccessError), "Path/File access error");
  // Numbers with no entry in the message table, among them 0 and gaps between used numbers, get
  // the fallback text.
  for (int unprintable : {0, 1, 8, 26, 60, 63, 77, 255}) {
    EXPECT_EQ(ErrorMessage(static_cast<ErrorNumber>(unprintable)), "Unprintable error")
        << unprintable;
  }
}

TEST(FailureReport, RaisedErrorCarriesItsCallSiteAsTheAddress) {
  std::optional<RuntimeError> error = ErrorRaisedBy([] { RaiseError(kInputPastEndOfFile); });
  ASSERT_TRUE(error.has_value()) << "no error raised";
  EXPECT_EQ(error->number, 62);
  // The offset is the line of the RaiseError call, three lines above this one. Adding or removing
  // a line between them breaks the check unless the 3 changes too.
  EXPECT_EQ(error->offset, __LINE__ - 3);
  EXPECT_TRUE(std::regex_match(FormatAddress(*error), std::regex("[0-9A-F]{4}:[0-9A-F]{4}")));
}

TEST(FailureReport, RedirectedOutputGetsTheReportAndNoPause) {
  FakeServices fake;
  // Input is still a terminal here; one redirected side is enough to make the run non-interactive.
  fake.terminal.outputIsTerminal = false;
  // A key pause would discard or read this key, so finding it still in the input at the end proves
  // that none was made.
  fake.terminal.Type("x");
  int code = RunProgram(Program::kDoor, fake.services(), fake.terminal, [](Session& session) {
    session.console.ClearScreen();
    RaiseError(kFileNotFound);
  });
  EXPECT_EQ(code, 0);
  // The match covers the entire output, so clearing the screen and putting the console back must
  // write nothing when output is redirected.
  EXPECT_TRUE(std::regex_match(
      fake.terminal.output,
      std::regex("\r\nFile not found in line No line number in module TARVOLIN at address "
                  "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << fake.terminal.output;
  EXPECT_EQ(fake.terminal.input.size(), 1u) << "no key was waited for";
}

TEST(FailureReport, AtTheConsoleClosesFilesThenMakesTheKeyPause) {
  FakeServices fake;
  fake.terminal.Type("typed before the report");
  // The pause drops what was typed earlier, so it needs a key that arrives after the discard to
  // end.
  fake.terminal.typedAfterDiscard = "k";
  fake.files.AddFile("/work/TARVOLIN.CFG", "old\r\n");
  bool fileClosedBeforePause = false;
  // Looks at the open files at the moment keys are discarded, which the pause does before it
  // waits. The ConfigWriter lives inside the steps, so unwinding has destroyed it by then.
  fake.terminal.atDiscard = [&] { fileClosedBeforePause = fake.files.OpenCount() == 0; };
  int code = RunProgram(Program::kSetup, fake.services(), fake.terminal, [&](Session& session) {
    session.console.ClearScreen();
    ConfigWriter file(fake.files, fake.environment);
    file.Create();
    file.WriteLine("C:\\BBS\\CHAIN.TXT");
    RaiseError(kPermissionDenied);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fileClosedBeforePause);
  EXPECT_EQ(fake.files.files["/work/TARVOLIN.CFG"], "old\r\n");
  EXPECT_EQ(fake.files.files.size(), 1u) << "the unfinished new file is removed";
  // The address depends on this file's name and the line of the raise, so its nine characters
  // (four, a colon, four) are taken from the row itself and only the text before them is really
  // compared.
  EXPECT_EQ(Shown(fake).Row(1), "Permission denied in module TARVOSET at address " +
                                    Shown(fake).Row(1).substr(Shown(fake).Row(1).size() - 9));
  // The report ends its own line and the pause starts with another line end, which leaves this row
  // blank.
  EXPECT_EQ(Shown(fake).Row(2), "");
  EXPECT_EQ(Shown(fake).Row(3), "Hit any key to return to system");
  EXPECT_EQ(Shown(fake).CursorRow(), 4) << "a line end after the key";
  EXPECT_TRUE(fake.terminal.input.empty()) << "the key after the discard ended the pause";
  EXPECT_GE(fake.terminal.discards, 1);
  EXPECT_FALSE(fake.terminal.rawMode) << "terminal restored";
}

TEST(FailureReport, BreakWritesBreakAtTheCursorThenThePauseOnTheNextRow) {
  FakeServices fake;
  fake.terminal.typedAfterDiscard = "k";
  int code = RunProgram(Program::kSetup, fake.services(), fake.terminal, [](Session& session) {
    session.console.ClearScreen();
    session.console.WriteText("How many players will be in the game? 12");
    EndProgram(EndingKind::kBreak);
  });
  EXPECT_EQ(code, 0);
  // No line end comes before the break message; the one the pause starts with moves its prompt to
  // the next row.
  EXPECT_EQ(Shown(fake).Row(0), "How many players will be in the game? 12*Break*");
  EXPECT_EQ(Shown(fake).Row(1), "Hit any key to return to system");
}

TEST(FailureReport, NormalEndingExitsWithZeroAndRestoresTheTerminal) {
  FakeServices fake;
  int code = RunProgram(Program::kDoor, fake.services(), fake.terminal,
                        [](Session& session) { session.console.ClearScreen(); });
  EXPECT_EQ(code, 0);
  // Raw mode must have been entered for the next check to mean that it was restored.
  EXPECT_EQ(fake.terminal.rawModeEntered, 1);
  EXPECT_FALSE(fake.terminal.rawMode);
}

}  // namespace
}  // namespace tarvolin

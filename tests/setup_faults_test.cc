// The set-up program's faults, one row each: a break at every question, an input that ends at
// every question (redirected, or a terminal that goes away), and a disk that fails the writing
// at each of its steps; on the fake platform, and for real where the fault is real to make (a
// file-size limit as the full disk). Every row checks the exact ending it names, exit code 0,
// the terminal out of raw mode, the TARVOLIN.CFG that was there before kept as it was and no
// other file left behind.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/console.h"
#include "platform/fake/fake_services.h"
#include "setup/setup.h"
#include "tests/child_process.h"
#include "tests/screen_model.h"
#include "tests/setup_session.h"

namespace tarvolin {
namespace {

constexpr char kConfig[] = "/work/TARVOLIN.CFG";
const std::string kOld = "C:\\OLD\\CHAIN.TXT\r\nC:\\OLD\\\r\n40\r\n7\r\n";
const std::string kAddress = "[0-9A-F]{4}:[0-9A-F]{4}";

const char kDropQuestion[] = "What is the full path to your drop file? ";
const char kGameQuestion[] = "What is the full path to your Kestrion directory? ";
const char kCountQuestion[] = "How many players will be in the game? ";
const char kUserQuestion[] = "What is the player's USER number? ";
const char kRaceQuestion[] = "What is the player's RACE number? ";

// The answers typed before each question (each ended with Enter), and that question.
struct Question {
  const char* name;
  std::string answeredBefore;
  const char* prompt;
};
const Question kQuestions[] = {
    {"DropFilePath", "", kDropQuestion},
    {"GameDirectory", "C:\\BBS\\CHAIN.TXT\r", kGameQuestion},
    {"PlayerCount", "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\r", kCountQuestion},
    {"FirstUserNumber", "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\r2\r", kUserQuestion},
    {"FirstRaceNumber", "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\r2\r40\r", kRaceQuestion},
    {"UserNumberAskedAgain", "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\r2\r40\r\r", kUserQuestion},
    {"SecondRaceNumber", "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\r2\r40\r7\r112\r", kRaceQuestion},
};

// The set-up program on a fake platform with an old TARVOLIN.CFG; `typed` waits in the
// keyboard, and the SysOp has a key ready for a key pause.
struct SetupRun {
  explicit SetupRun(const std::string& typed, bool terminal = true) {
    fake.files.AddFile(kConfig, kOld);
    fake.terminal.inputIsTerminal = terminal;
    fake.terminal.outputIsTerminal = terminal;
    fake.terminal.Type(typed);
    fake.terminal.typedAfterDiscard = "k";
  }

  // Runs the dialogue to its end and checks what every ending must leave.
  void Run() {
    EXPECT_EQ(RunSetup(fake.services()), 0);
    EXPECT_FALSE(fake.terminal.rawMode) << "terminal restored";
    EXPECT_EQ(fake.files.files[kConfig], kOld) << "the old TARVOLIN.CFG is kept";
    EXPECT_EQ(fake.files.files.size(), 1u) << "no other file left";
    EXPECT_EQ(fake.files.OpenCount(), 0);
  }

  // The local screen as the fake terminal shows it.
  testing::ScreenModel Shown() const { return testing::ScreenAfter(fake.terminal.output); }

  FakeServices fake;
};

// The row of `screen` that reads `text` in full; -1 when none does.
int RowReading(const testing::ScreenModel& screen, const std::string& text) {
  for (int row = 0; row < screen.Rows(); ++row) {
    if (screen.Row(row) == text) return row;
  }
  return -1;
}

TEST(SetupFaults, ABreakAtEveryQuestionEndsWithTheBreakEnding) {
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.name);
    SetupRun setup(q.answeredBefore + "ab\x03");
    setup.Run();
    int row = RowReading(setup.Shown(), q.prompt + std::string("ab*Break*"));
    ASSERT_GE(row, 0) << "\"*Break*\" after the typed text";
    EXPECT_EQ(setup.Shown().Row(row + 1), "Hit any key to return to system");
    EXPECT_TRUE(setup.fake.terminal.typedAfterDiscard.empty()) << "the key pause took its key";
  }
}

TEST(SetupFaults, AnInputThatEndsAtEveryQuestionEndsWithTheFailureReport) {
  struct Case {
    const char* name;
    bool terminal;  // false: standard input and output redirected
  } cases[] = {{"Redirected", false}, {"TerminalGoneAway", true}};
  for (const Case& c : cases) {
    for (const Question& q : kQuestions) {
      SCOPED_TRACE(std::string(c.name) + " at " + q.name);
      SetupRun setup(q.answeredBefore + "ab", c.terminal);
      setup.Run();
      const std::string& out = setup.fake.terminal.output;
      if (!c.terminal) {
        EXPECT_TRUE(std::regex_search(out, std::regex("\r\nInput past end of file in module "
                                                      "TARVOSET at address " + kAddress +
                                                      "\r\n$")))
            << out;
        continue;
      }
      int row = RowReading(setup.Shown(), q.prompt + std::string("ab"));
      ASSERT_GE(row, 0);
      EXPECT_TRUE(std::regex_match(setup.Shown().Row(row + 1),
                                   std::regex("Input past end of file in module TARVOSET at "
                                              "address " +
                                              kAddress)))
          << setup.Shown().Row(row + 1);
      EXPECT_EQ(setup.Shown().Row(row + 3), "Hit any key to return to system");
    }
  }
}

TEST(SetupFaults, ADiskThatFailsTheWritingEndsWithTheFailureReport) {
  const std::string kAnswers = "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\r1\r40\r7\r";
  // Enough players, each with a long user number, to fill the writer's buffer of 64 KiB
  // before the last answer: the disk is then full at a record, not at the closing.
  std::string manyPlayers = "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\r300\r";
  for (int player = 1; player <= 300; ++player) manyPlayers += std::string(250, 'u') + "\r7\r";
  struct Case {
    const char* name;
    std::string typed;
    std::function<void(FakeFileSystem&)> fault;
    const char* message;
    const char* lastQuestion;  // the question answered last before the report
    const char* playerRow;     // the top row then: the player screen the report came on
  } cases[] = {
      {"DiskFullAtTheClosing", kAnswers,
       [](FakeFileSystem& f) { f.capacity = static_cast<int64_t>(kOld.size()) + 10; }, "Disk full",
       kRaceQuestion, "Player Number 1"},
      {"DiskFullAtARecord", manyPlayers,
       [](FakeFileSystem& f) { f.capacity = static_cast<int64_t>(kOld.size()) + 1000; },
       "Disk full", kRaceQuestion, "Player Number 257"},
      {"FlushToTheDiskFails", kAnswers,
       [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kSync] = kDiskFull; }, "Disk full",
       kRaceQuestion, "Player Number 1"},
      {"CloseFails", kAnswers,
       [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kClose] = kDeviceIoError; },
       "Device I/O error", kRaceQuestion, "Player Number 1"},
      {"PuttingTheNewFileInPlaceFails", kAnswers,
       [](FakeFileSystem& f) { f.failNext[FakeFileSystem::kRename] = kPathFileAccessError; },
       "Path/File access error", kRaceQuestion, "Player Number 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupRun setup(c.typed);
    c.fault(setup.fake.files);
    setup.Run();
    int reportRow = -1;
    for (int row = 0; row < setup.Shown().Rows(); ++row) {
      if (std::regex_match(
              setup.Shown().Row(row),
              std::regex(std::string(c.message) + " in module TARVOSET at address " + kAddress))) {
        reportRow = row;
      }
    }
    ASSERT_GE(reportRow, 2) << "the failure report";
    EXPECT_EQ(setup.Shown().Row(reportRow - 2).rfind(c.lastQuestion, 0), 0u)
        << "the report follows the last answer: " << setup.Shown().Row(reportRow - 2);
    EXPECT_EQ(setup.Shown().Row(reportRow - 1), "");
    EXPECT_EQ(setup.Shown().Row(0), c.playerRow);
    EXPECT_EQ(setup.Shown().Row(reportRow + 2), "Hit any key to return to system");
  }
}

// The real program at a pseudo-terminal, its files limited in size as a full disk limits
// them: the records that do not fit are "Disk full", as on a disk that has no more room.
TEST(SetupFaults, AFullDiskForRealEndsWithTheFailureReport) {
  testing::TemporaryDirectory node;
  node.Write("TARVOLIN.CFG", kOld);
  testing::ChildOptions options;
  options.directory = node.Path();
  options.fileSizeLimit = 16;  // the records take 30 bytes
  testing::SetupSession setup(options);
  ASSERT_TRUE(AnswerHeaderQuestions(setup));
  setup.Type("0\r");
  ASSERT_TRUE(setup.WaitForRow(9, "Hit any key to return to system")) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(6), "");
  EXPECT_TRUE(std::regex_match(setup.Screen().Row(7),
                               std::regex("Disk full in module TARVOSET at address " + kAddress)))
      << setup.Screen().Row(7);
  EXPECT_EQ(setup.PressKeyUntilExit(), 0);
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), kOld);
  EXPECT_EQ(testing::NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
}

}  // namespace
}  // namespace tarvolin

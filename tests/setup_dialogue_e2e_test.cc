// The set-up dialogue run for real at an 80x25 terminal: its screens, the questions asked
// again, the player loop, and the TARVOLIN.CFG it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/setup_session.h"

namespace tarvolin::testing {
namespace {

// These are kept without their question mark, which the row comparisons below add.
const std::string kDropFile = "What is the full path to your drop file";
const std::string kGameDirectory = "What is the full path to your Kestrion directory";
const std::string kPlayerCount = "How many players will be in the game";
const std::string kUserNumber = "What is the player's USER number";
const std::string kRaceNumber = "What is the player's RACE number";

// The program runs inside `node`, the directory where the tests put the old TARVOLIN.CFG and look
// for the new one.
ChildOptions In(const TemporaryDirectory& node) {
  ChildOptions options;
  options.directory = node.Path();
  return options;
}

// Answers the two path questions with `dropFile` and `gameDirectory`.
void AnswerPaths(SetupSession& setup, const std::string& dropFile,
                 const std::string& gameDirectory) {
  // Each answer is typed only once its question stands in the expected row. A failed ASSERT leaves
  // just the function it is in, which is also why this helper returns void.
  ASSERT_TRUE(setup.WaitForQuestion(kDropFile, 2));
  setup.Type(dropFile + "\r");
  ASSERT_TRUE(setup.WaitForQuestion(kGameDirectory, 4));
  setup.Type(gameDirectory + "\r");
  ASSERT_TRUE(setup.WaitForQuestion(kPlayerCount, 5));
}

TEST(SetupDialogue, ScreensAndTheFileOfTwoPlayers) {
  TemporaryDirectory node;
  // Far longer than the 44 bytes written at the end, so any rest of the old content would show in
  // the exact comparison.
  std::string old(500, 'o');
  node.Write("TARVOLIN.CFG", old);
  // 0604 is not what a common umask gives a new file (022 gives 0644), so the last check can tell
  // kept permissions from default ones.
  std::filesystem::permissions(node.Path() + "/TARVOLIN.CFG", std::filesystem::perms(0604));
  SetupSession setup(In(node));

  ASSERT_TRUE(setup.WaitForQuestion(kDropFile, 2)) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(0), "ONLY WWIVs CHAIN.TXT is supported");
  EXPECT_EQ(setup.Screen().Row(1), "Example:   C:\\BBS\\CHAIN.TXT");
  // The blanks around the path are echoed, as row 2 shows for the leading ones, but the file gets
  // the path without them.
  setup.Type("  C:\\BBS\\CHAIN.TXT  \r");
  ASSERT_TRUE(setup.WaitForQuestion(kGameDirectory, 4)) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(2), kDropFile + "?   C:\\BBS\\CHAIN.TXT");
  EXPECT_EQ(setup.Screen().Row(3), "Example:   C:\\BBS\\DOORS\\KESTRION\\");
  setup.Type("C:\\GAMES\r");
  ASSERT_TRUE(setup.WaitForQuestion(kPlayerCount, 5));
  EXPECT_EQ(setup.Screen().Row(4), kGameDirectory + "? C:\\GAMES");
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), old) << "the old file stays until the end";
  // 2.5 gives two players: the program ends after the second one's race number.
  setup.Type("2.5\r");

  // Player 1, first with an empty user number: the same screen again.
  ASSERT_TRUE(setup.WaitForQuestion(kUserNumber, 1)) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(0), "Player Number 1");
  // Row() removes trailing blanks, so the one after the number can only be seen in the raw output.
  EXPECT_NE(setup.Output().find("Player Number 1 \r\n"), std::string::npos) << "trailing blank";
  EXPECT_EQ(setup.Screen().Row(2), "");
  setup.Type("\r");
  // An empty user number is not refused at once: the race number is still asked, and only then
  // does the same player start over.
  ASSERT_TRUE(setup.WaitForQuestion(kRaceNumber, 2));
  setup.Type("7\r");
  ASSERT_TRUE(setup.WaitForQuestion(kUserNumber, 1));
  EXPECT_EQ(setup.Screen().Row(0), "Player Number 1");
  // Row 2 held the race question and its answer a moment ago.
  EXPECT_EQ(setup.Screen().Row(2), "") << "the screen was cleared";
  setup.Type("40\r");
  ASSERT_TRUE(setup.WaitForQuestion(kRaceNumber, 2));
  setup.Type("7\r");

  ASSERT_TRUE(setup.WaitForQuestion(kUserNumber, 1));
  EXPECT_EQ(setup.Screen().Row(0), "Player Number 2");
  EXPECT_NE(setup.Output().find("Player Number 2 \r\n"), std::string::npos);
  setup.Type("112\r");
  ASSERT_TRUE(setup.WaitForQuestion(kRaceNumber, 2));
  setup.Type("3\r");

  EXPECT_EQ(setup.WaitForExit(), 0);
  EXPECT_EQ(setup.Screen().Row(0), "Player Number 2") << "the screen is not cleared at the end";
  EXPECT_EQ(setup.Screen().Row(1), kUserNumber + "? 112");
  EXPECT_EQ(setup.Screen().Row(2), kRaceNumber + "? 3");
  EXPECT_EQ(setup.Screen().Row(3), "");
  // One record a line: the two paths, then the user and race number of each player. The directory
  // typed without a final backslash has gained one, and the attempt with the empty user number
  // left no record.
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n40\r\n7\r\n112\r\n3\r\n");
  EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
  EXPECT_EQ(std::filesystem::status(node.Path() + "/TARVOLIN.CFG").permissions(),
            std::filesystem::perms(0604))
      << "the new file keeps the old one's permissions";
}

TEST(SetupDialogue, PlayerCountsThatGiveNoPlayer) {
  // umask() can only tell the mask by setting another, so the old one is put back at once.
  mode_t mask = umask(0);
  umask(mask);
  // &HFFFF is -1 as a signed 16-bit number. None of these counts is asked again: the dialogue ends
  // and the file holds the two paths alone.
  for (const char* count : {"0", "&HFFFF", "0.5", "-3", ""}) {
    SCOPED_TRACE(std::string("count \"") + count + "\"");
    TemporaryDirectory node;
    SetupSession setup(In(node));
    AnswerPaths(setup, "", "");
    setup.Type(std::string(count) + "\r");
    EXPECT_EQ(setup.WaitForExit(), 0);
    EXPECT_EQ(setup.Output().find("Player Number"), std::string::npos);
    // The empty drop file path is an empty record, and the empty directory still gets its
    // backslash.
    EXPECT_EQ(node.Read("TARVOLIN.CFG"), "\r\n\\\r\n");
    EXPECT_EQ(std::filesystem::status(node.Path() + "/TARVOLIN.CFG").permissions(),
              std::filesystem::perms(0666 & ~mask))
        << "a new file as any file is created";
  }
}

TEST(SetupDialogue, PlayerCountsAskedAgain) {
  // 1E39 is above the largest single-precision number, about 3.4E38. 16777216 is 2^24, where
  // adding 1 in single precision no longer changes the value.
  struct Case {
    const char* typed;
    std::vector<std::string> rowsAfter;  // the rows between the answer's row and the next ask
  } cases[] = {
      {"abc", {"", "Redo from start"}},
      {"3,4", {"", "Redo from start"}},
      {"1E39", {"", "Overflow", "Redo from start"}},
      {"16777216", {"", "Overflow", "Redo from start"}},  // beyond what the player loop can count
  };
  TemporaryDirectory node;
  SetupSession setup(In(node));
  AnswerPaths(setup, "a", "b");
  // AnswerPaths leaves the count question in row 5, and each refusal moves it down. "abc" in row 5
  // is followed by a blank row 6 and the message in row 7, so the next question is due in row 8;
  // the others follow in rows 11, 15 and 19, still within the 25 rows.
  int row = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    setup.Type(std::string(c.typed) + "\r");
    int next = row + 1 + static_cast<int>(c.rowsAfter.size());
    ASSERT_TRUE(setup.WaitForQuestion(kPlayerCount, next)) << setup.Output();
    EXPECT_EQ(setup.Screen().Row(row), kPlayerCount + "? " + c.typed);
    for (size_t i = 0; i < c.rowsAfter.size(); ++i) {
      EXPECT_EQ(setup.Screen().Row(row + 1 + static_cast<int>(i)), c.rowsAfter[i]);
    }
    row = next;
  }
  // The same run accepts a good count after all the refusals, and none of the refused answers
  // reaches the file.
  setup.Type("0\r");
  EXPECT_EQ(setup.WaitForExit(), 0);
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), "a\r\nb\\\r\n");
}

}  // namespace
}  // namespace tarvolin::testing

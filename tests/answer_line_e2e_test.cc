// The answer line run for real: the set-up program's questions at an 80x25 pseudo-terminal,
// edited with the byte sequences xterm and the Linux console send for their keys.
#include <gtest/gtest.h>

#include <string>

#include "tests/child_process.h"
#include "tests/setup_session.h"

namespace tarvolin::testing {
namespace {

const std::string kDropFile = "What is the full path to your drop file";
const std::string kGameDirectory = "What is the full path to your Kestrion directory";
const std::string kPlayerCount = "How many players will be in the game";

TEST(AnswerLineAtATerminal, EditingKeysAsTerminalsSendThem) {
  TemporaryDirectory node;
  ChildOptions options;
  options.directory = node.Path();
  options.environment["TERM"] = "xterm";
  SetupSession setup(options);
  ASSERT_TRUE(setup.WaitForQuestion(kDropFile, 2)) << setup.Output();
  EXPECT_TRUE(setup.WaitUntil(
      [](const ScreenModel& screen) { return screen.Cursor() == CursorLook::kUnderline; }));

  // A long line continues on the next row; deleted, both rows are blanked.
  setup.Type(std::string(100, 'x'));
  ASSERT_TRUE(setup.WaitForRow(3, std::string(61, 'x'))) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(2), kDropFile + "? " + std::string(39, 'x'));
  setup.Type("\x15");  // Ctrl+U
  ASSERT_TRUE(setup.WaitForRow(3, ""));
  EXPECT_EQ(setup.Screen().Row(2), kDropFile + "?");

  // Home, Ctrl+Right, Ins (block cursor), End as SS3, Backspace as 7Fh.
  setup.Type("C:\\CHAIN.TXX");
  setup.Type("\x1b[H\x1b[1;5C\x1b[2~BBS\\");
  ASSERT_TRUE(setup.WaitUntil([](const ScreenModel& screen) {
    return screen.Cursor() == CursorLook::kBlock && screen.CursorColumn() == 41 + 7;
  })) << setup.Output();
  setup.Type("\x1bOF\x7fT\r");
  ASSERT_TRUE(setup.WaitForQuestion(kGameDirectory, 4)) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(2), kDropFile + "? C:\\BBS\\CHAIN.TXT");
  EXPECT_EQ(setup.Screen().Cursor(), CursorLook::kUnderline) << "Enter ends insert mode";

  // A lone Esc, told from a sequence by its time-out, deletes the line; F1 of the Linux
  // console is ignored, Up sounds the bell.
  setup.Type("wrong");
  ASSERT_TRUE(setup.WaitForRow(4, kGameDirectory + "? wrong"));
  setup.Type("\x1b");
  ASSERT_TRUE(setup.WaitForRow(4, kGameDirectory + "?")) << setup.Output();
  int bells = setup.Screen().Bells();
  setup.Type("C:\\GAMES\x1b[[A\x1b[A");
  ASSERT_TRUE(setup.WaitUntil([&](const ScreenModel& screen) {
    return screen.Bells() == bells + 1 && screen.Row(4) == kGameDirectory + "? C:\\GAMES";
  })) << setup.Output();
  setup.Type("\r");
  ASSERT_TRUE(setup.WaitForQuestion(kPlayerCount, 5));

  // Ctrl+T shows the function-key line on the bottom row; the ending takes it away again and
  // puts the normal cursor back.
  setup.Type("\x14");
  ASSERT_TRUE(setup.WaitUntil([](const ScreenModel& screen) {
    return screen.Row(24).rfind("F1", 0) == 0 && screen.Row(24).find("F10") != std::string::npos;
  })) << setup.Output();
  setup.Type("0\r");
  EXPECT_EQ(setup.WaitForExit(), 0);
  EXPECT_EQ(setup.Screen().Row(24), "");
  EXPECT_EQ(setup.Screen().Cursor(), CursorLook::kNormal);
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n");
}

TEST(AnswerLineAtATerminal, KeysTypedBeforeTheProgramStartsKeepTheirEnter) {
  struct Case {
    const char* name;
    std::string typedAhead;  // at the terminal in its normal mode, before the program starts
    std::string typedLater;  // once the program asks
    std::string config;
  } cases[] = {
      {"the whole dialogue typed ahead", "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\r0\r", "",
       "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n"},
      {"Ctrl+J typed later is still ignored", "C:\\BBS\\CHAIN.TXT\r", "C:\\GA\nMES\r0\r",
       "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory node;
    ChildOptions options;
    options.directory = node.Path();
    SetupSession setup(options, TypedAhead{c.typedAhead});
    if (!c.typedLater.empty()) {
      ASSERT_TRUE(setup.WaitForQuestion(kGameDirectory, 4)) << setup.Output();
      setup.Type(c.typedLater);
    }
    EXPECT_EQ(setup.WaitForExit(), 0) << setup.Output();
    EXPECT_EQ(setup.Screen().Row(2), kDropFile + "? C:\\BBS\\CHAIN.TXT");
    EXPECT_EQ(setup.Screen().Row(4), kGameDirectory + "? C:\\GAMES");
    EXPECT_EQ(node.Read("TARVOLIN.CFG"), c.config);
  }
}

TEST(AnswerLineAtATerminal, TheLinuxConsoleGetsItsOwnCursorShapes) {
  TemporaryDirectory node;
  ChildOptions options;
  options.directory = node.Path();
  options.environment["TERM"] = "linux";
  SetupSession setup(options);
  ASSERT_TRUE(setup.WaitForQuestion(kDropFile, 2)) << setup.Output();
  setup.Type("\x1b[2~");
  ASSERT_TRUE(setup.WaitUntil(
      [](const ScreenModel& screen) { return screen.Cursor() == CursorLook::kBlock; }));
  setup.Type("\x03");
  ASSERT_TRUE(setup.WaitForRow(3, "Hit any key to return to system")) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(2), kDropFile + "? *Break*");
  EXPECT_EQ(setup.PressKeyUntilExit(), 0);
  EXPECT_EQ(setup.Screen().Cursor(), CursorLook::kNormal);
  EXPECT_NE(setup.Output().find("\x1b[?6c"), std::string::npos);
  EXPECT_EQ(setup.Output().find("\x1b[4 q"), std::string::npos) << "no DECSCUSR on the console";
}

}  // namespace
}  // namespace tarvolin::testing

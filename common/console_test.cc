#include "common/console.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

TEST(Console, ItemLongerThanTheRoomLeftStartsANewRow) {
  FakeServices fake;
  StartConsole();
  ClearScreen();
  std::string sysop(30, 'S');
  std::string bbs(40, 'B');
  WriteLine({sysop, " thanks you for playing Kestrion on ", bbs});
  EXPECT_EQ(ScreenRow(0), sysop + " thanks you for playing Kestrion on");
  EXPECT_EQ(ScreenRow(1), bbs);
  EXPECT_EQ(CurrentScreen().row, 2);
  EXPECT_EQ(CurrentScreen().column, 0);
}

TEST(Console, ItemLongerThanARowAtTheFirstColumnWrapsByCharacters) {
  FakeServices fake;
  StartConsole();
  ClearScreen();
  WriteLine({std::string(100, 'x')});
  EXPECT_EQ(ScreenRow(0), std::string(80, 'x'));
  EXPECT_EQ(ScreenRow(1), std::string(20, 'x'));
  EXPECT_EQ(CurrentScreen().row, 2);
}

TEST(Console, CharacterInTheLastColumnMovesToTheNextRowOnce) {
  FakeServices fake;
  StartConsole();
  ClearScreen();
  WriteText(std::string(80, 'x'));
  EXPECT_EQ(CurrentScreen().row, 1);
  EXPECT_EQ(CurrentScreen().column, 0);
  WriteLineEnd();
  EXPECT_EQ(CurrentScreen().row, 2) << "a full row and a line end leave an empty row";
}

TEST(Console, ScrollsAtTheBottom) {
  FakeServices fake;
  fake.terminal.rows = 3;
  StartConsole();
  ClearScreen();
  WriteLine({"one"});
  WriteLine({"two"});
  WriteLine({"three"});
  EXPECT_EQ(ScreenRow(0), "two");
  EXPECT_EQ(ScreenRow(1), "three");
  EXPECT_EQ(ScreenRow(2), "");
  EXPECT_EQ(CurrentScreen().row, 2);
}

TEST(Console, SizeFromTheTerminalOr80x25) {
  FakeServices fake;
  fake.terminal.rows = 50;
  fake.terminal.columns = 132;
  StartConsole();
  EXPECT_EQ(CurrentScreen().rows, 50);
  EXPECT_EQ(CurrentScreen().columns, 132);
  fake.terminal.sizeKnown = false;
  StartConsole();
  EXPECT_EQ(CurrentScreen().rows, 25);
  EXPECT_EQ(CurrentScreen().columns, 80);
}

TEST(Console, RedirectedOutputGetsBytesAndCrLf) {
  FakeServices fake;
  fake.terminal.outputIsTerminal = false;
  StartConsole();
  ClearScreen();
  WriteLine({"a\x1b", "b"});
  WriteText("c");
  Bell();
  EXPECT_EQ(fake.terminal.output, "a\x1b" "b\r\nc\a");
}

TEST(Console, TerminalOutputShowsControlBytesHarmlessly) {
  FakeServices fake;
  StartConsole();
  ClearScreen();
  fake.terminal.output.clear();
  WriteText("a\x1b[2Jb");
  EXPECT_EQ(fake.terminal.output, "a?[2Jb");
}

TEST(Console, FunctionKeyLineStaysOnTheBottomRowWhileTheWindowAboveItScrolls) {
  FakeServices fake;
  StartConsole();
  ClearScreen();
  EXPECT_EQ(ShowFunctionKeyLine(true), 0);
  for (int line = 1; line <= 30; ++line) WriteLine({"line " + std::to_string(line)});
  EXPECT_EQ(ScreenRow(22), "line 30");
  EXPECT_EQ(CurrentScreen().row, 23);
  EXPECT_EQ(ScreenRow(24), "F1      F2      F3      F4      F5      F6      F7      F8      "
                           "F9      F10");
  ClearScreen();
  EXPECT_EQ(ScreenRow(0), "");
  EXPECT_EQ(ScreenRow(24).substr(0, 2), "F1") << "clearing keeps the line";
  MoveCursor(24, 0);
  EXPECT_EQ(CurrentScreen().row, 23) << "the cursor stays in the window";
  ShowFunctionKeyLine(false);
  EXPECT_EQ(ScreenRow(24), "");
  EXPECT_EQ(CurrentScreen().windowRows, 25);
}

TEST(Console, ShowingTheKeyLineMovesWhatTheBottomRowHoldsUp) {
  FakeServices fake;
  StartConsole();
  ClearScreen();
  MoveCursor(24, 0);
  WriteText("bottom");
  MoveCursor(3, 0);
  EXPECT_EQ(ShowFunctionKeyLine(true), 1);
  EXPECT_EQ(ScreenRow(23), "bottom");
  EXPECT_EQ(CurrentScreen().row, 2) << "the cursor moves up with the text";
}

TEST(Console, NoKeyLineOnARedirectedOutput) {
  FakeServices fake;
  fake.terminal.outputIsTerminal = false;
  StartConsole();
  EXPECT_EQ(ShowFunctionKeyLine(true), 0);
  SetCursorShape(CursorShape::kBlock);
  EXPECT_FALSE(CurrentScreen().keyLineShown);
  EXPECT_EQ(fake.terminal.output, "");
}

TEST(NumberItem, SignDigitsAndOneBlank) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {1, " 1 "},        {0, " 0 "},          {-3, "-3 "},        {2.5f, " 2.5 "},
      {0.5f, " .5 "},    {1234567, " 1234567 "}, {16777216, " 1.677722E+07 "},
      {10000000, " 1E+07 "}, {-0.25f, "-.25 "}, {1.0f / 3, " .3333333 "},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberItem(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace tarvolin

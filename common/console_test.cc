/*
 * Checks Console mostly through its model, by ScreenRow and CurrentScreen, and through the fake
 * terminal's collected output where the bytes sent matter. The tests go from wrapping and
 * scrolling to the screen's size, redirected output and the function-key line, and end with the
 * text of number items. Each console takes its size and kind of output when it is constructed, so
 * the fake terminal is set up before that.
 */
#include "common/console.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

TEST(Console, ItemLongerThanTheRoomLeftStartsANewRow) {
  FakeServices fake;
  Console console(fake.terminal, fake.environment);
  console.ClearScreen();
  std::string sysop(30, 'S');
  std::string bbs(40, 'B');
  // The first two items take 30 + 36 = 66 columns. The 14 left are too few for the 40 of the last
  // item, so it starts row 1. ScreenRow drops the blank that ended the second item.
  console.WriteLine({sysop, " thanks you for playing Kestrion on ", bbs});
  EXPECT_EQ(console.ScreenRow(0), sysop + " thanks you for playing Kestrion on");
  EXPECT_EQ(console.ScreenRow(1), bbs);
  EXPECT_EQ(console.CurrentScreen().row, 2);
  EXPECT_EQ(console.CurrentScreen().column, 0);
}

TEST(Console, ItemLongerThanARowAtTheFirstColumnWrapsByCharacters) {
  FakeServices fake;
  Console console(fake.terminal, fake.environment);
  console.ClearScreen();
  // The cursor is in the first column, so no row is ended first. The 100 bytes fill row 0 and 20
  // cells of row 1, and the line end moves to row 2.
  console.WriteLine({std::string(100, 'x')});
  EXPECT_EQ(console.ScreenRow(0), std::string(80, 'x'));
  EXPECT_EQ(console.ScreenRow(1), std::string(20, 'x'));
  EXPECT_EQ(console.CurrentScreen().row, 2);
}

TEST(Console, CharacterInTheLastColumnMovesToTheNextRowOnce) {
  FakeServices fake;
  Console console(fake.terminal, fake.environment);
  console.ClearScreen();
  console.WriteText(std::string(80, 'x'));
  EXPECT_EQ(console.CurrentScreen().row, 1);
  EXPECT_EQ(console.CurrentScreen().column, 0);
  console.WriteLineEnd();
  EXPECT_EQ(console.CurrentScreen().row, 2) << "a full row and a line end leave an empty row";
}

TEST(Console, ScrollsAtTheBottom) {
  FakeServices fake;
  fake.terminal.rows = 3;
  Console console(fake.terminal, fake.environment);
  console.ClearScreen();
  console.WriteLine({"one"});
  console.WriteLine({"two"});
  // The line end after "three" is the one that scrolls: "one" is lost and the cursor stays on row
  // 2, now blank.
  console.WriteLine({"three"});
  EXPECT_EQ(console.ScreenRow(0), "two");
  EXPECT_EQ(console.ScreenRow(1), "three");
  EXPECT_EQ(console.ScreenRow(2), "");
  EXPECT_EQ(console.CurrentScreen().row, 2);
}

TEST(Console, SizeFromTheTerminalOr80x25) {
  FakeServices fake;
  fake.terminal.rows = 50;
  fake.terminal.columns = 132;
  Console sized(fake.terminal, fake.environment);
  EXPECT_EQ(sized.CurrentScreen().rows, 50);
  EXPECT_EQ(sized.CurrentScreen().columns, 132);
  // The fake still holds 50 and 132, so the second console shows that these are not used when the
  // size cannot be learnt.
  fake.terminal.sizeKnown = false;
  Console unsized(fake.terminal, fake.environment);
  EXPECT_EQ(unsized.CurrentScreen().rows, 25);
  EXPECT_EQ(unsized.CurrentScreen().columns, 80);
}

TEST(Console, RedirectedOutputGetsBytesAndCrLf) {
  FakeServices fake;
  fake.terminal.outputIsTerminal = false;
  Console console(fake.terminal, fake.environment);
  console.ClearScreen();
  console.WriteLine({"a\x1b", "b"});
  console.WriteText("c");
  console.Bell();
  // The escape byte passes through unchanged and ClearScreen adds nothing. The literal is split
  // because "b" is a hex digit and would otherwise be read as part of the \x1b escape.
  EXPECT_EQ(fake.terminal.output, "a\x1b" "b\r\nc\a");
}

TEST(Console, TerminalOutputShowsControlBytesHarmlessly) {
  FakeServices fake;
  Console console(fake.terminal, fake.environment);
  console.ClearScreen();
  // Drops what clearing the screen sent, so that only the bytes of the text are compared.
  fake.terminal.output.clear();
  console.WriteText("a\x1b[2Jb");
  // Only the escape byte is replaced. The rest of the sequence is then ordinary text and cannot
  // clear the screen.
  EXPECT_EQ(fake.terminal.output, "a?[2Jb");
}

TEST(Console, FunctionKeyLineStaysOnTheBottomRowWhileTheWindowAboveItScrolls) {
  FakeServices fake;
  Console console(fake.terminal, fake.environment);
  console.ClearScreen();
  EXPECT_EQ(console.ShowFunctionKeyLine(true), 0);
  for (int line = 1; line <= 30; ++line) console.WriteLine({"line " + std::to_string(line)});
  EXPECT_EQ(console.ScreenRow(22), "line 30");
  EXPECT_EQ(console.CurrentScreen().row, 23);
  EXPECT_EQ(console.ScreenRow(24),
            "F1      F2      F3      F4      F5      F6      F7      F8      "
            "F9      F10");
  console.ClearScreen();
  EXPECT_EQ(console.ScreenRow(0), "");
  EXPECT_EQ(console.ScreenRow(24).substr(0, 2), "F1") << "clearing keeps the line";
  console.MoveCursor(24, 0);
  EXPECT_EQ(console.CurrentScreen().row, 23) << "the cursor stays in the window";
  console.ShowFunctionKeyLine(false);
  EXPECT_EQ(console.ScreenRow(24), "");
  EXPECT_EQ(console.CurrentScreen().windowRows, 25);
}

TEST(Console, ShowingTheKeyLineMovesWhatTheBottomRowHoldsUp) {
  FakeServices fake;
  Console console(fake.terminal, fake.environment);
  console.ClearScreen();
  console.MoveCursor(24, 0);
  console.WriteText("bottom");
  // Takes the cursor off the bottom row, so it is the text there alone that makes the window
  // scroll.
  console.MoveCursor(3, 0);
  EXPECT_EQ(console.ShowFunctionKeyLine(true), 1);
  EXPECT_EQ(console.ScreenRow(23), "bottom");
  EXPECT_EQ(console.CurrentScreen().row, 2) << "the cursor moves up with the text";
}

TEST(Console, NoKeyLineOnARedirectedOutput) {
  FakeServices fake;
  // Must be set before the console is made, which asks once and keeps the answer.
  fake.terminal.outputIsTerminal = false;
  Console console(fake.terminal, fake.environment);
  EXPECT_EQ(console.ShowFunctionKeyLine(true), 0);
  console.SetCursorShape(CursorShape::kBlock);
  EXPECT_FALSE(console.CurrentScreen().keyLineShown);
  EXPECT_EQ(fake.terminal.output, "");
}

// The cases cover both sides of the limits: 1234567 is written in full, while 10000000 is the
// first whole number to take an exponent. A third is cut to seven digits, and fractions lose their
// leading zero whether positive or negative.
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

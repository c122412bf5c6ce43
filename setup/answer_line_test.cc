/*
 * Runs ReadAnswerLine against a fake terminal and checks the returned text, the screen, the cursor
 * and, where it matters, the raw output bytes. Two set-ups are used: Local joins a console and a
 * keyboard directly for tests of editing and drawing, while RunSetupSteps puts a whole program run
 * around the call, for tests of what an ending writes. Input goes in through the fake terminal:
 * Type queues keys as typed ahead, and typedLater holds entries that arrive while the program
 * waits. That difference decides how keys fall into groups, and so how often the line is redrawn
 * or the bell rings.
 */
#include "setup/answer_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "common/console.h"
#include "common/keyboard.h"
#include "common/program.h"
#include "platform/fake/fake_services.h"
#include "tests/outcome.h"
#include "tests/screen_model.h"

namespace tarvolin {
namespace {

// A console and a keyboard on the fakes, the cursor after `prompt` on row `row`, and `typed`
// typed ahead.
struct Local {
  // Both members work on the terminal inside `fake`, so `fake` must outlive the Local. Tests that
  // change the screen size or redirect a stream do so before building it. The prompt is written
  // before any key is read, because ReadAnswerLine takes the cursor position it finds as the
  // line's first position.
  Local(FakeServices& fake, int row, const std::string& prompt, const std::string& typed)
      : console(fake.terminal, fake.environment), keyboard(fake.terminal) {
    console.ClearScreen();
    console.MoveCursor(row, 0);
    console.WriteText(prompt);
    fake.terminal.Type(typed);
  }
  // The member hides the free function of the same name, so the call needs its namespace;
  // unqualified, the name would find this member, which takes no arguments.
  Text ReadAnswerLine() { return tarvolin::ReadAnswerLine(console, keyboard); }
  Console console;
  Keyboard keyboard;
};

// Runs `steps` as the set-up program on the fakes and returns the exit code.
int RunSetupSteps(FakeServices& fake, const std::function<void(Session&)>& steps) {
  // Unlike Local, this lets a test see what is written once the steps are over: output added after
  // they return or are cut short belongs to the ending.
  return RunProgram(Program::kSetup, fake.services(), fake.terminal, steps);
}

// The local screen as the fake terminal shows it.
testing::ScreenModel Shown(const FakeServices& fake) {
  // The screen is rebuilt from the bytes sent to the terminal, so it can be read after the run,
  // when the session's console is out of reach.
  return testing::ScreenAfter(fake.terminal.output, fake.terminal.rows, fake.terminal.columns);
}

// Counts the places where `part` starts, overlapping ones included, as the search goes on one
// character after each find.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Left puts the cursor on the "o" (position 3) and Ins switches to insert mode, so "l" goes in
// before it; in overwrite mode the answer would be "hell". The cursor ends at column 3 + 5 = 8
// although the edit's cursor is at 4.
TEST(AnswerLine, ShownAfterThePromptWithTheCursorAfterItsEnd) {
  FakeServices fake;
  Local local(fake, 0, "Q? ", "helo\x1b[D\x1b[2~l\r");
  EXPECT_EQ(local.ReadAnswerLine(), "hello");
  EXPECT_EQ(local.console.ScreenRow(0), "Q? hello");
  EXPECT_EQ(local.console.CurrentScreen().row, 0);
  EXPECT_EQ(local.console.CurrentScreen().column, 8);
}

// Everything is typed ahead, yet Enter closes the first group. Were the group filled up to 16 keys
// regardless, "two" would be taken by the first call and lost to the second.
TEST(AnswerLine, KeysAfterEnterWaitForTheNextLine) {
  FakeServices fake;
  Local local(fake, 0, "", "one\rtwo\r");
  EXPECT_EQ(local.ReadAnswerLine(), "one");
  EXPECT_EQ(local.ReadAnswerLine(), "two");
}

// On 80 columns the prompt leaves room for 30 characters in row 0, and 70 go to row 1. The end is
// at 50 + 100 = 150 positions from the row's start: 150 / 80 = 1 gives the row, 150 % 80 = 70 the
// column.
TEST(AnswerLine, ALongLineContinuesOnTheNextRow) {
  FakeServices fake;
  std::string prompt(50, 'P');
  std::string answer(100, 'a');
  Local local(fake, 0, prompt, answer + "\r");
  EXPECT_EQ(local.ReadAnswerLine(), answer);
  EXPECT_EQ(local.console.ScreenRow(0), prompt + answer.substr(0, 30));
  EXPECT_EQ(local.console.ScreenRow(1), answer.substr(30));
  EXPECT_EQ(local.console.CurrentScreen().row, 1);
  EXPECT_EQ(local.console.CurrentScreen().column, 70);
}

// Drawing the shorter line alone would leave old characters after it, so Redraw pads it with
// blanks up to the length shown before. In the last case 100 characters become 98 and two blanks
// cover the rest; row 0 keeps 77 of them after the prompt and row 1 has 21. The expected "Q?"
// without its blank shows that ScreenRow leaves off trailing blanks.
TEST(AnswerLine, CharactersShownAfterAShortenedLineAreBlanked) {
  struct Case {
    const char* name;
    std::string first;   // typed, then drawn
    std::string second;  // typed after the first was drawn
    std::string row0;
    std::string row1;
  } cases[] = {
      {"CtrlEnd", "abcdef", "\x1b[D\x1b[D\x1b[D\x1b[1;5F\r", "Q? abc", ""},
      {"Esc", "abcdef", "\x15xy\r", "Q? xy", ""},
      {"Backspace", "abcdef", "\x7f\x7f\r", "Q? abcd", ""},
      {"OverTwoRows", std::string(100, 'a'), "\x1b[H\x1b[1;5F\r", "Q?", ""},
      {"FromTheSecondRow", std::string(100, 'a'), "\x1b[D\x1b[3~\x1b[D\x1b[3~\r",
       "Q? " + std::string(77, 'a'), std::string(21, 'a')},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    Local local(fake, 0, "Q? ", "");
    // Two entries are needed: the first text must be on the screen before the keys that shorten it
    // arrive. In one group only the final line would be drawn, and nothing would need blanking.
    fake.terminal.typedLater = {c.first, c.second};
    local.ReadAnswerLine();
    EXPECT_EQ(local.console.ScreenRow(0), c.row0) << c.name;
    EXPECT_EQ(local.console.ScreenRow(1), c.row1) << c.name;
  }
}

// The line starts in the last row, 24. Prompt and answer take 3 + 90 = 93 positions, so the end
// falls in row 25, one below the window. Redraw scrolls by one and moves the line's first row to
// 23; without that second step the line would be drawn one row too low.
TEST(AnswerLine, ALineAtTheBottomScrollsTheWindowUp) {
  FakeServices fake;
  Local local(fake, 0, "top", "");
  local.console.MoveCursor(24, 0);
  local.console.WriteText("Q? ");
  fake.terminal.Type(std::string(90, 'a') + "\r");
  local.ReadAnswerLine();
  EXPECT_EQ(local.console.ScreenRow(0), "") << "the top row scrolled away, the rest moved up";
  EXPECT_EQ(local.console.ScreenRow(23), "Q? " + std::string(77, 'a'));
  EXPECT_EQ(local.console.ScreenRow(24), std::string(13, 'a'));
  EXPECT_EQ(local.console.CurrentScreen().row, 24);
  EXPECT_EQ(local.console.CurrentScreen().column, 13);
}

// 3 + 77 = 80 fills the row exactly, so the place after the end is column 0 of the next row.
// Redraw makes room for that place too, and the window scrolls although no character goes there.
TEST(AnswerLine, TheLastCharacterInTheLastColumnPutsTheCursorOnTheNextRow) {
  FakeServices fake;
  Local local(fake, 24, "Q? ", std::string(77, 'a') + "\r");
  local.ReadAnswerLine();
  EXPECT_EQ(local.console.ScreenRow(23), "Q? " + std::string(77, 'a'));
  EXPECT_EQ(local.console.CurrentScreen().row, 24);
  EXPECT_EQ(local.console.CurrentScreen().column, 0);
}

// The line's first row may go far above the window: on 2 rows of 10 columns, 252 characters after
// the prompt end 255 positions on, in row 25, which puts the first row at -24. The edit must not
// suffer from it. In the second case the last 100 keys meet a line of 200: three groups of 16 make
// 248, the next three would pass 255 and are refused, and the final 4 fit, so 52 of them stay.
TEST(AnswerLine, AScreenTooSmallForTheLineKeepsTheWholeLine) {
  const std::string a100(100, 'a');
  const std::string b100(100, 'b');
  struct Case {
    int rows, columns;
    std::deque<std::string> typed;  // each typed while the program waits
    std::string answer;
  } cases[] = {
      {2, 10, {a100, a100, a100, "\x1b[H", "\x1b[1;5F", b100, b100, "\r"}, b100 + b100},
      {2, 10, {"\x14", a100, "\x14", "\x14", b100, b100, "\r"}, a100 + b100 + b100.substr(48)},
      {1, 1, {a100, "\x14", "\x1b[H", "b\r"}, "b" + a100.substr(1)},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.terminal.rows = c.rows;
    fake.terminal.columns = c.columns;
    Local local(fake, 0, "Q? ", "");
    fake.terminal.typedLater = c.typed;
    EXPECT_EQ(local.ReadAnswerLine(), c.answer) << c.rows << "x" << c.columns;
  }
}

// A refused group is dropped whole and rings once: 15 groups give 240 characters, and the 15 keys
// of the last one that would still have fitted are lost with it. Enter comes in a group of its own
// and accepts the line.
TEST(AnswerLine, TypedAheadKeysComeInGroupsOf16AndAGroupPastTheLimitIsRefused) {
  FakeServices fake;
  // 256 characters typed ahead are 16 groups of 16: the last would pass 255 and is refused.
  Local local(fake, 0, "", std::string(256, 'a') + "\r");
  EXPECT_EQ(local.ReadAnswerLine().size(), 240u);
  EXPECT_EQ(Count(fake.terminal.output, "\a"), 1u);
  // Typed one at a time, the 256th alone is refused.
  FakeServices slow;
  Local slowLocal(slow, 0, "", "");
  for (int i = 0; i < 256; ++i) slow.terminal.typedLater.push_back("a");
  slow.terminal.typedLater.push_back("\r");
  EXPECT_EQ(slowLocal.ReadAnswerLine().size(), 255u);
  EXPECT_EQ(Count(slow.terminal.output, "\a"), 1u);
}

// The 21 keys split into 16 and 5, the second being four characters and Enter. The "a" at the end
// of the pattern tells a redraw from a plain cursor move to the same place.
TEST(AnswerLine, OneRedrawPerGroup) {
  FakeServices fake;
  Local local(fake, 0, "Q? ", std::string(20, 'a') + "\r");
  fake.terminal.output.clear();
  local.ReadAnswerLine();
  // Each redraw writes the line from its first position: "Esc [ 1 ; 4 H" and the line.
  EXPECT_EQ(Count(fake.terminal.output, "\x1b[1;4Ha"), 2u) << "a group of 16 and one of 5";
}

TEST(AnswerLine, CursorShapeShowsTheModeAndTheNormalOneComesBackAtTheEnd) {
  struct Case {
    const char* term;
    std::string underline, block, normal;
  } cases[] = {{"xterm-256color", "\x1b[4 q", "\x1b[2 q", "\x1b[0 q"},
               {"linux", "\x1b[?2c", "\x1b[?6c", "\x1b[?0c"}};
  for (const Case& c : cases) {
    FakeServices fake;
    fake.environment.variables["TERM"] = c.term;
    fake.terminal.Type("ab\x1b[2~");
    // Enter must not share a group with Ins. The shape is set once after a group is applied, and
    // Enter switches insert mode off, so in a single group the block cursor would never be sent.
    fake.terminal.typedLater = {"c\r"};
    std::string afterLine;
    EXPECT_EQ(RunSetupSteps(fake,
                            [&](Session& session) {
                              EXPECT_EQ(ReadAnswerLine(session.console, session.keyboard), "abc");
                              // Splits the output in two: the normal shape must be missing up to
                              // here and present in what the end of the program adds.
                              afterLine = fake.terminal.output;
                            }),
              0);
    size_t underline = afterLine.find(c.underline);
    size_t block = afterLine.find(c.block);
    ASSERT_NE(underline, std::string::npos) << c.term;
    ASSERT_NE(block, std::string::npos) << c.term;
    EXPECT_LT(underline, block) << c.term;
    EXPECT_NE(afterLine.find(c.underline, block), std::string::npos)
        << c.term << ": Enter switches insert mode off";
    EXPECT_EQ(afterLine.find(c.normal), std::string::npos) << c.term;
    std::string atEnd = fake.terminal.output.substr(afterLine.size());
    EXPECT_NE(atEnd.find(c.normal), std::string::npos) << c.term << ": normal at the end";
  }
}

// Home and Right leave the cursor on the second character, so "*Break*" would overwrite the answer
// if the cursor were not first moved to the line's end. The "k" is the key that the closing
// message waits for.
TEST(AnswerLine, BreakWritesBreakAfterTheLastCharacter) {
  FakeServices fake;
  fake.terminal.Type("How many\x1b[H\x1b[C\x03");
  fake.terminal.typedAfterDiscard = "k";
  EXPECT_EQ(RunSetupSteps(fake,
                          [](Session& session) {
                            session.console.ClearScreen();
                            session.console.WriteText("Count? ");
                            ReadAnswerLine(session.console, session.keyboard);
                            ADD_FAILURE() << "the break ends the program";
                          }),
            0);
  EXPECT_EQ(Shown(fake).Row(0), "Count? How many*Break*");
  EXPECT_EQ(Shown(fake).Row(1), "Hit any key to return to system");
}

// The end of the line is position 80, which is column 0 of row 1, so the break text starts there.
// Home makes sure the line's end counts and not the edit's cursor.
TEST(AnswerLine, BreakAtTheEndOfAFullRowGoesOnTheNextRow) {
  FakeServices fake;
  fake.terminal.Type(std::string(77, 'a') + "\x1b[H\x03");
  fake.terminal.typedAfterDiscard = "k";
  RunSetupSteps(fake, [](Session& session) {
    session.console.ClearScreen();
    session.console.WriteText("Q? ");
    ReadAnswerLine(session.console, session.keyboard);
  });
  EXPECT_EQ(Shown(fake).Row(0), "Q? " + std::string(77, 'a'));
  EXPECT_EQ(Shown(fake).Row(1), "*Break*");
  EXPECT_EQ(Shown(fake).Row(2), "Hit any key to return to system");
}

// The key line takes the last row, which leaves a window of 24 rows. Its state lives in the
// console and not in the edit, so it outlasts the first call and the second Ctrl+T hides it.
TEST(AnswerLine, CtrlTShowsAndHidesTheFunctionKeyLine) {
  FakeServices fake;
  Local local(fake, 0, "Q? ", "ab\x14\r");
  EXPECT_EQ(local.ReadAnswerLine(), "ab");
  EXPECT_EQ(local.console.ScreenRow(0), "Q? ab");
  EXPECT_EQ(local.console.ScreenRow(24).substr(0, 10), "F1      F2");
  EXPECT_EQ(local.console.CurrentScreen().windowRows, 24);
  fake.terminal.Type("\x14\r");
  EXPECT_EQ(local.ReadAnswerLine(), "");
  EXPECT_EQ(local.console.ScreenRow(24), "");
  EXPECT_EQ(local.console.CurrentScreen().windowRows, 25);
}

// Showing the key line pushes the text up a row, and ReadAnswerLine takes the returned count off
// the line's first row. "d" comes in a later group to prove it: with the old row it would be drawn
// at 24, not 23.
TEST(AnswerLine, ShowingTheKeyLineMovesALineOnTheBottomRowUp) {
  FakeServices fake;
  Local local(fake, 24, "Q? ", "abc");
  fake.terminal.typedLater = {"\x14", "d\r"};
  local.ReadAnswerLine();
  EXPECT_EQ(local.console.ScreenRow(23), "Q? abcd");
  EXPECT_EQ(local.console.ScreenRow(24).substr(0, 2), "F1");
  EXPECT_EQ(local.console.CurrentScreen().row, 23);
  EXPECT_EQ(local.console.CurrentScreen().column, 7);
}

TEST(AnswerLine, EveryEndingHidesTheKeyLineAndGivesTheWholeScreenBack) {
  FakeServices fake;
  // The literal is split because a hexadecimal escape takes in all hex digits that follow, and "a"
  // is one.
  fake.terminal.Type("\x14" "a\r");
  std::string beforeEnd;
  RunSetupSteps(fake, [&](Session& session) {
    session.console.ClearScreen();
    ReadAnswerLine(session.console, session.keyboard);
    beforeEnd = fake.terminal.output;
  });
  EXPECT_EQ(Shown(fake).Row(24).find("F1"), std::string::npos) << "the key line is gone";
  EXPECT_EQ(Shown(fake).Row(24), "");
  // ESC [ r without numbers sets the scrolling region back to the full screen. The search starts
  // at beforeEnd.size(), so only what the ending writes counts.
  EXPECT_NE(fake.terminal.output.find("\x1b[r", beforeEnd.size()), std::string::npos);
}

// The Esc byte clears "xx", then "[" and "A" are ordinary characters; from a terminal the three
// bytes would be one cursor key. The second read starts where the first left the cursor, at column
// 5, so both lines stand in row 0, and "last" stays shown though the input ends without Enter.
TEST(AnswerLine, RedirectedInputIsTakenByteByByteAndItsEndIsError62) {
  FakeServices fake;
  fake.terminal.inputIsTerminal = false;
  Local local(fake, 0, "Q? ", "xx\x1b[A\rlast");
  EXPECT_EQ(local.ReadAnswerLine(), "[A") << "Esc is the Esc key, not the start of a sequence";
  EXPECT_EQ(ErrorNumberOf([&] { local.ReadAnswerLine(); }), kInputPastEndOfFile)
      << "the end of the input";
  EXPECT_EQ(local.console.ScreenRow(0), "Q? [Alast");
}

// With one byte to a group, a refusal costs one character and one bell. In the second case 255
// characters are held, the 256th is refused, two backspaces leave 253 and "b" makes 254.
TEST(AnswerLine, RedirectedInputIsTakenOneByteAtATimeAtTheLimit) {
  const std::string a256(256, 'a');
  struct Case {
    const char* name;
    std::string input;
    std::string answer;
    size_t bells;
  } cases[] = {
      {"the 256th byte alone is refused", a256 + "\r", a256.substr(1), 1},
      {"backspaces after the limit act", a256 + "\x08\x08" "b\r", a256.substr(3) + "b", 1},
      {"each byte past the limit rings", a256 + "aa\r", a256.substr(1), 3},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.terminal.inputIsTerminal = false;
    Local local(fake, 0, "", c.input);
    EXPECT_EQ(local.ReadAnswerLine(), c.answer) << c.name;
    EXPECT_EQ(Count(fake.terminal.output, "\a"), c.bells) << c.name;
  }
}

TEST(AnswerLine, RedirectedOutputGetsTheLineOnceWhenItEnds) {
  FakeServices fake;
  fake.terminal.outputIsTerminal = false;
  Local local(fake, 0, "Q? ",
              "ab\x08"
              "c\x1b[D\x1b[2~\r");
  // Drops the prompt, so that the comparison covers the read alone. It is exact: neither cursor
  // moves nor shape changes may add a byte.
  fake.terminal.output.clear();
  EXPECT_EQ(local.ReadAnswerLine(), "ac");
  EXPECT_EQ(fake.terminal.output, "ac");
}

}  // namespace
}  // namespace tarvolin

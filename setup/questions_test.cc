/*
 * Runs the question functions against a fake terminal and checks both the answer returned and what
 * the screen shows afterwards. The keys for a whole exchange are queued before the question is
 * asked, so a rejected line is followed at once by the next one. The number cases come from a
 * table; the text cases stand alone.
 */
#include "setup/questions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "common/keyboard.h"
#include "platform/fake/fake_services.h"
#include "tests/case_name.h"

namespace tarvolin {
namespace {

// The screen's rows from the top down to the cursor's row.
std::vector<std::string> RowsToCursor(const Console& console) {
  std::vector<std::string> rows;
  for (int row = 0; row <= console.CurrentScreen().row; ++row) {
    rows.push_back(console.ScreenRow(row));
  }
  return rows;
}

// A console and a keyboard on the fakes, with `typed` waiting in the keyboard.
struct Local {
  // Console and keyboard share the fake's terminal. Clearing first puts the cursor at the top, so
  // the expected rows start at row 0.
  Local(FakeServices& fake, const std::string& typed)
      : console(fake.terminal, fake.environment), keyboard(fake.terminal) {
    console.ClearScreen();
    fake.terminal.Type(typed);
  }
  Console console;
  Keyboard keyboard;
};

struct NumberQuestionCase {
  const char* name;
  std::string typed;
  std::vector<std::string> rows;  // down to the cursor's row after the answer
  float value;
};

void PrintTo(const NumberQuestionCase& c, std::ostream* os) { *os << c.name; }

class NumberQuestion : public testing::TestWithParam<NumberQuestionCase> {};

TEST_P(NumberQuestion, AsksUntilTheLineIsOneNumber) {
  FakeServices fake;
  Local local(fake, GetParam().typed);
  EXPECT_EQ(AskNumber(local.console, local.keyboard, "Count", 100), GetParam().value);
  EXPECT_EQ(RowsToCursor(local.console), GetParam().rows);
  EXPECT_EQ(local.console.CurrentScreen().column, 0) << "the answer's row is ended";
}

// In the two-line cases the first line is rejected and the second accepted: 101 is above the limit
// of 100 that the test passes, while 100 itself is allowed. The empty last row is the one the
// cursor moves to after Enter.
const NumberQuestionCase kNumberQuestionCases[] = {
    {"Accepted", "2.5\r", {"Count? 2.5", ""}, 2.5f},
    {"EmptyLineIsZero", "\r", {"Count?", ""}, 0},
    {"NotANumber", "abc\r7\r", {"Count? abc", "", "Redo from start", "Count? 7", ""}, 7},
    {"TwoItems", "3,4\r7\r", {"Count? 3,4", "", "Redo from start", "Count? 7", ""}, 7},
    {"Overflow", "1E39\r7\r",
     {"Count? 1E39", "", "Overflow", "Redo from start", "Count? 7", ""}, 7},
    {"TypeMismatch", "40000%\r7\r",
     {"Count? 40000%", "", "Type mismatch", "Redo from start", "Count? 7", ""}, 7},
    {"AboveTheLargestIsOverflow", "101\r100\r",
     {"Count? 101", "", "Overflow", "Redo from start", "Count? 100", ""}, 100},
};

INSTANTIATE_TEST_SUITE_P(Cases, NumberQuestion, testing::ValuesIn(kNumberQuestionCases),
                         CaseName());

TEST(TextQuestion, AsksAgainUntilTheLineIsOneText) {
  FakeServices fake;
  // The first line has a comma outside quotes and so makes two answers. The quotes of the second
  // stay on the screen but not in the answer.
  Local local(fake, "  a,b\r\"a,b\"\r");
  EXPECT_EQ(AskText(local.console, local.keyboard, "Path"), "a,b");
  EXPECT_EQ(RowsToCursor(local.console),
            (std::vector<std::string>{"Path?   a,b", "", "Redo from start", "Path? \"a,b\"", ""}));
}

TEST(TextQuestion, PromptIsWrittenWithoutTheNewRowRule) {
  FakeServices fake;
  Local local(fake, "x\r");
  // Seventy dashes leave 10 of the 80 columns, so the prompt breaks inside a word, after "A prompt
  // t".
  local.console.WriteText(std::string(70, '-'));
  EXPECT_EQ(AskText(local.console, local.keyboard, "A prompt too long"), "x");
  EXPECT_EQ(local.console.ScreenRow(0), std::string(70, '-') + "A prompt t");
  EXPECT_EQ(local.console.ScreenRow(1), "oo long? x");
}

}  // namespace
}  // namespace tarvolin

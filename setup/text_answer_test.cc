/*
 * Checks how one typed line is read as a text answer, one table row for each rule: blanks, commas,
 * quotes and unusual bytes.
 */
#include "setup/text_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/case_name.h"

namespace tarvolin {
namespace {

struct TextCase {
  const char* name;
  std::string line;
  // An empty text is an accepted answer and differs from nullopt, which rejects the line.
  std::optional<std::string> answer;  // nullopt: asked again
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextAnswers : public testing::TestWithParam<TextCase> {};

TEST_P(TextAnswers, ReadAsTheAnswer) { EXPECT_EQ(ReadTextAnswer(GetParam().line), GetParam().answer); }

// Quotes decide what happens to a trailing blank: the unclosed "a, b " keeps it, while an unquoted
// line loses it. A tab is not a blank, so it stays even at the end of an unquoted line.
const TextCase kTextCases[] = {
    {"EmptyLine", "", ""},
    {"AllBlanks", "   ", ""},
    {"AsTyped", "C:\\BBS\\CHAIN.TXT", "C:\\BBS\\CHAIN.TXT"},
    {"BlanksAroundRemoved", "  C:\\BBS\\CHAIN.TXT  ", "C:\\BBS\\CHAIN.TXT"},
    {"BlanksInsideKept", "a  b", "a  b"},
    {"CommaMakesTwoItems", "a,b", std::nullopt},
    {"TrailingComma", "a,", std::nullopt},
    {"QuotedKeepsCommaAndBlanks", "\" a, b \"", " a, b "},
    {"QuotedWithBlanksAround", "  \"a,b\"  ", "a,b"},
    {"LonePairOfQuotesIsEmpty", "\"\"", ""},
    {"QuotedBlank", "\" \"", " "},
    {"QuotedWithoutClosingQuote", "\"a, b ", "a, b "},
    {"SomethingAfterClosingQuote", "\"a\"b", std::nullopt},
    {"CommaAfterClosingQuote", "\"a\",b", std::nullopt},
    {"QuoteInsideUnquotedKept", "a\"b\"", "a\"b\""},
    {"TrailingTabKept", "a\t", "a\t"},
    {"ControlBytesKept", "\x01\x1a", "\x01\x1a"},
    {"HighBytesKept", "\x80\xff", "\x80\xff"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextAnswers, testing::ValuesIn(kTextCases), CaseName());

}  // namespace
}  // namespace tarvolin

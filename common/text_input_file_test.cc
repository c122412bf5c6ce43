/*
 * Checks how TextInputFile splits bytes into items and lines, and how it opens, fails and ends,
 * over fake services. A case's bytes become a file that is read until an error, and the values
 * with the error's number last are compared with the table. The item cases run twice, once from
 * the start of a file and once behind filler that moves the end of the reader's buffer through
 * them, because the quick path for whole items and the byte-by-byte path must give the same
 * values.
 */
#include "common/text_input_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_services.h"
#include "tests/case_name.h"
#include "tests/outcome.h"

namespace tarvolin {
namespace {

using namespace std::string_literals;

constexpr char kPath[] = "/work/DATA.TXT";

// Reads items until the end of data; the last entry is "<62>" when reading failed with 62.
std::vector<std::string> ReadAllItems(const std::string& bytes) {
  FakeServices fake;
  fake.files.AddFile(kPath, bytes);
  TextInputFile file(fake.files, fake.environment);
  file.Open(kPath);
  std::vector<std::string> items;
  // Twenty entries at most, so a reader that never met the end of data would fail the comparison
  // instead of looping forever. An expected list, its error entry included, has to fit in that.
  for (int i = 0; i < 20; ++i) {
    std::string item;
    if (ErrorNumber error = ErrorNumberOf([&] { item = file.ReadItem(); })) {
      items.push_back("<" + std::to_string(error) + ">");
      break;
    }
    items.push_back(item);
  }
  return items;
}

struct ItemCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
};

// GoogleTest finds this by the argument's type and prints the name alone; some cases hold more
// than 32,767 bytes.
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class ItemSyntax : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemSyntax, ReadsTheItems) {
  EXPECT_EQ(ReadAllItems(GetParam().bytes), GetParam().items);
}

// The s suffix keeps the NULs in a literal, which would otherwise end at the first. An octal
// escape takes three digits at most, so "4\0000" is 4, NUL, 0; a hex escape takes every hex digit
// after it, so the literal is split after \x1A. At the limit, dropped bytes count: 32,766 NULs and
// an x make 32,767 and pass, while a 4 and 32,767 LFs make 32,768 and raise 5 at the last LF.
const ItemCase kItemCases[] = {
    {"RecordsWithCrLf", "C:\\BBS\\CHAIN.TXT\r\n40\r\n", {"C:\\BBS\\CHAIN.TXT", "40", "<62>"}},
    {"LoneCrEndsAnItem", "40\r7\r", {"40", "7", "<62>"}},
    {"LastRecordWithoutLineEnd", "40\r\n7", {"40", "7", "<62>"}},
    {"BlanksAroundRemoved", "  40  \r\n", {"40", "<62>"}},
    {"LeadingTabsRemovedTrailingTabsKept", "\t\t40\t\r\n", {"40\t", "<62>"}},
    {"QuotedValueMatchesBareValue", "\"40\"\r\n7\r\n", {"40", "7", "<62>"}},
    {"QuotedKeepsBlanksCommasAndLineEnds", "\" a,\r\nb \"\r\n", {" a,\r\nb ", "<62>"}},
    {"QuotedThenBlanksThenComma", "\"a\"  ,b\r\n", {"a", "b", "<62>"}},
    {"QuotedThenOtherBytePushedBack", "\"a\"b\r\n", {"a", "b", "<62>"}},
    {"QuotedUntilEndOfData", "\"abc", {"abc", "<62>"}},
    {"QuoteAfterTabsCutsAtNextQuote", "\t\"ab\"cd\r\n", {"ab", "<62>"}},
    {"QuoteAfterTabsWithoutClosingQuote", "\t\"ab\r\n", {"ab", "<62>"}},
    {"QuoteInsideUnquotedItemKept", "a\"b\"\r\n", {"a\"b\"", "<62>"}},
    {"CommaSplitsARecord", "1,2\r\n3\r\n", {"1", "2", "3", "<62>"}},
    {"EmptyLineIsAnEmptyItem", "\r\n\r\nx\r\n", {"", "", "x", "<62>"}},
    {"CommaAfterCommaIsAnEmptyItem", "a,,b", {"a", "", "b", "<62>"}},
    {"LoneLineFeedsJoinItems", "40\n7\n", {"407", "<62>"}},
    {"OneCrAfterLineFeedsDropped", "4\n\n\r0\r\n", {"40", "<62>"}},
    {"NulBytesDropped", "4\0000\r\n\"a\000b\""s, {"40", "ab", "<62>"}},
    {"EndOfFileMarkHidesTheRest", "40\r\n7\r\n\x1A" "112\r\n3\r\n", {"40", "7", "<62>"}},
    {"EndOfFileMarkInsideAnItem", "40\x1A" "7", {"40", "<62>"}},
    {"OnlyBlanksBeforeTheEnd", "   ", {"<62>"}},
    {"EmptyFile", "", {"<62>"}},
    // Dropped bytes count toward the text limit, so that endless NULs end as an over-long
    // value does; the blanks before an item are not part of it.
    {"NulsUpToTheTextLimit", std::string(kMaxTextLength - 1, '\0') + "x\r\n", {"x", "<62>"}},
    {"NulsPastTheTextLimit", std::string(kMaxTextLength + 1, '\0') + "x\r\n", {"<5>"}},
    {"QuotedNulsPastTheTextLimit", "\"" + std::string(kMaxTextLength + 1, '\0') + "\"", {"<5>"}},
    {"LineFeedsPastTheTextLimit", "4" + std::string(kMaxTextLength, '\n') + "0\r\n", {"<5>"}},
    {"BlanksBeforeAnItemDoNotCount", std::string(kMaxTextLength + 1, ' ') + "x", {"x", "<62>"}},
    {"ValueAtTheTextLimit", std::string(kMaxTextLength, 'x') + "\r\n",
     {std::string(kMaxTextLength, 'x'), "<62>"}},
    {"BlanksAndTabsTrimmedInEachItem", " \tab  ,\tc\t \r\n", {"ab", "c\t", "<62>"}},
};

// Gives the table to every TEST_P of ItemSyntax, the one further down included, so a new row is
// also tried with its bytes cut by a read.
INSTANTIATE_TEST_SUITE_P(Cases, ItemSyntax, testing::ValuesIn(kItemCases), CaseName());

// The reader's buffer: one read takes at most this many bytes.
constexpr size_t kBufferSize = 65536;

// Each case's items again with the end of the first buffer at each of its first 40 bytes:
// an item or line end cut by a read gives what the whole one gives. Two filler items of
// plain bytes come before the case.
TEST_P(ItemSyntax, AreTheSameWhereverAReadEnds) {
  const std::string& bytes = GetParam().bytes;
  for (size_t cut = 0; cut <= std::min<size_t>(bytes.size(), 40); ++cut) {
    // The filler takes fill bytes, so the first buffer ends cut bytes into the case. With cut 0
    // that is 32,766 + 2 + 32,766 + 2 = 65,536. Two items are needed because one may not pass
    // 32,767 bytes. kBufferSize has to equal the size of the reader's buffer: otherwise the cuts
    // fall elsewhere and the test can pass without trying them.
    size_t fill = kBufferSize - cut;
    std::string first(kMaxTextLength - 1, 'f');
    std::string second(fill - first.size() - 4, 's');
    std::vector<std::string> items = ReadAllItems(first + "\r\n" + second + "\r\n" + bytes);
    // Leaves the test here when the filler was not read, before items[0] and items[1] are used.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], first);
    EXPECT_EQ(items[1], second);
    items.erase(items.begin(), items.begin() + 2);
    std::vector<std::string> expected = GetParam().items;
    if (expected.size() > 18) expected.resize(18);  // ReadAllItems stops at 20 with the filler
    EXPECT_EQ(items, expected) << "read cut " << cut << " bytes into the case";
  }
}

// Reads lines until the end of data; the last entry is "<62>" when reading failed with 62.
std::vector<std::string> ReadAllLines(const std::string& bytes) {
  FakeServices fake;
  fake.files.AddFile(kPath, bytes);
  TextInputFile file(fake.files, fake.environment);
  file.Open(kPath);
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) {
    std::string line;
    if (ErrorNumber error = ErrorNumberOf([&] { line = file.ReadLine(); })) {
      lines.push_back("<" + std::to_string(error) + ">");
      break;
    }
    lines.push_back(line);
  }
  return lines;
}

class LineSyntax : public testing::TestWithParam<ItemCase> {};

TEST_P(LineSyntax, ReadsTheLines) {
  EXPECT_EQ(ReadAllLines(GetParam().bytes), GetParam().items);
}

// Unlike in items, an LF ends a line, so LF CR gives two ends: "a\n\rb" is "a", an empty line,
// "b". In CR CR LF the first CR is followed by no LF and ends a line alone, and the CR LF then
// ends an empty one. A line of one NUL is an empty value, not the end of data. After a CR, the
// look ahead for an LF may meet 1Ah; the line still counts, and 62 comes with the next read.
const ItemCase kLineCases[] = {
    {"CrLfEndsALine", "40\r\nSam\r\n", {"40", "Sam", "<62>"}},
    {"LoneCrEndsALine", "40\rSam\r", {"40", "Sam", "<62>"}},
    {"ByteAfterCrStartsTheNextLine", "a\rb\r\n", {"a", "b", "<62>"}},
    {"LastLineWithoutLineEnd", "40\r\nSam", {"40", "Sam", "<62>"}},
    {"EmptyLinesAreEmptyValues", "\r\n\r\n", {"", "", "<62>"}},
    {"LoneLineFeedEndsALine", "40\nSam\n", {"40", "Sam", "<62>"}},
    {"MixedLineEnds", "a\nb\r\nc\rd", {"a", "b", "c", "d", "<62>"}},
    {"LineFeedCrIsTwoLineEnds", "a\n\rb\r\n", {"a", "", "b", "<62>"}},
    {"LineFeedAfterCrLfIsAnEmptyLine", "a\r\n\nb\n", {"a", "", "b", "<62>"}},
    {"CrCrLfGivesAnEmptyLine", "a\r\r\nb\r\n", {"a", "", "b", "<62>"}},
    {"NulBytesDropped", "4\0000\r\n\000\r\n"s, {"40", "", "<62>"}},
    {"NulBeforeALineFeed", "a\000\nb\r"s, {"a", "b", "<62>"}},
    {"BlanksTabsCommasQuotesKept", " 1, \"x\"\t \r\n", {" 1, \"x\"\t ", "<62>"}},
    {"EndOfFileMarkEndsTheData", "40\r\n\x1A" "Sam\r\n", {"40", "<62>"}},
    {"EndOfFileMarkInsideALine", "40\x1A" "Sam", {"40", "<62>"}},
    {"EndOfFileMarkAfterCr", "40\r\x1A", {"40", "<62>"}},
    {"EndOfFileMarkAfterLineFeed", "40\n\x1A", {"40", "<62>"}},
    {"EmptyFile", "", {"<62>"}},
    {"NulsUpToTheTextLimit", std::string(kMaxTextLength - 1, '\0') + "x\r\n", {"x", "<62>"}},
    {"NulsPastTheTextLimit", std::string(kMaxTextLength + 1, '\0') + "\r\n", {"<5>"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineSyntax, testing::ValuesIn(kLineCases), CaseName());

TEST(TextInputFile, ALineBeyondTheTextLimitRaisesIllegalFunctionCall) {
  FakeServices fake;
  // The x bytes fill the limit exactly: one is taken singly, 32,766 as a run, and the y is byte
  // 32,768, which raises.
  fake.files.AddFile(kPath, std::string(kMaxTextLength, 'x') + "y\r\n");
  TextInputFile file(fake.files, fake.environment);
  file.Open(kPath);
  EXPECT_EQ(ErrorNumberOf([&] { file.ReadLine(); }), kIllegalFunctionCall);
}

TEST(TextInputFile, ReadsThroughABufferNotOneCallPerByte) {
  FakeServices fake;
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += std::to_string(i) + "\r\n";
  fake.files.AddFile(kPath, bytes);
  TextInputFile file(fake.files, fake.environment);
  file.Open(kPath);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(file.ReadItem(), std::to_string(i));
  // The numbers and their line ends come to 58,890 bytes, less than one buffer; a call for each
  // byte would need that many.
  EXPECT_LE(fake.files.readCalls, 3);
}

TEST(TextInputFile, AValueBeyondTheTextLimitRaisesIllegalFunctionCall) {
  FakeServices fake;
  // The quick path looks at 32,768 bytes, finds no end among them and consumes nothing, so the
  // byte-by-byte path starts over at the first x and raises at the y.
  fake.files.AddFile(kPath, std::string(kMaxTextLength, 'x') + "y\r\n");
  TextInputFile file(fake.files, fake.environment);
  file.Open(kPath);
  EXPECT_EQ(ErrorNumberOf([&] { file.ReadItem(); }), kIllegalFunctionCall);
}

struct OpenCase {
  const char* name;
  std::string path;
  ErrorNumber error;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenErrors : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenErrors, RaisesTheErrorNumber) {
  FakeServices fake;
  // GAME exists but PLAYER2.RST does not, which separates kFileNotFound from the kPathNotFound of
  // NOWHERE, where the directory itself is missing.
  fake.files.AddFile("/work/GAME/PLAYER1.RST", "x");
  fake.files.directories.insert("/work/GAME/SUB");
  TextInputFile file(fake.files, fake.environment);
  EXPECT_EQ(ErrorNumberOf([&] { file.Open(GetParam().path); }), GetParam().error);
  EXPECT_EQ(fake.files.OpenCount(), 0);
}

const OpenCase kOpenCases[] = {
    {"EmptyName", "", kBadFileNameOrNumber},
    {"Wildcard", "GAME\\*.RST", kBadFileName},
    {"QuestionMark", "GAME\\PLAYER?.RST", kBadFileName},
    {"ControlByte", "GAME\\A\tB", kBadFileName},
    {"DoubleQuote", "GAME\\\"A", kBadFileName},
    {"Plus", "A+B", kBadFileName},
    {"ColonNotAfterDriveLetter", "AB:C", kBadFileName},
    {"SecondColon", "C:\\A:B", kBadFileName},
    {"RelativePathOnMissingDrive", "Q:GAME", kDeviceUnavailable},
    {"MissingDirectory", "NOWHERE\\PLAYER1.RST", kPathNotFound},
    {"MissingFile", "GAME\\PLAYER2.RST", kFileNotFound},
    {"Directory", "GAME\\SUB", kPathFileAccessError},
};

INSTANTIATE_TEST_SUITE_P(Cases, OpenErrors, testing::ValuesIn(kOpenCases), CaseName());

TEST(TextInputFile, ARequestToEndEndsTheProgramInsteadOfReading) {
  for (bool byLine : {false, true}) {
    FakeServices fake;
    fake.files.AddFile(kPath, "40\r\n");
    std::optional<EndingKind> ending = EndingOf([&] {
      // Declared inside the steps so that its destructor runs as the ending leaves them; the open
      // count below depends on that.
      TextInputFile file(fake.files, fake.environment);
      file.Open(kPath);
      // Set after Open, so that it is the first read that meets the request. Both ways of reading
      // reach it through Refill, which turns it into an ending and not an error number.
      fake.files.askedToEnd = true;
      byLine ? file.ReadLine() : file.ReadItem();
    });
    EXPECT_EQ(ending, EndingKind::kSignal) << "nullopt: read on";
    EXPECT_EQ(fake.files.OpenCount(), 0) << "closed on the way out";
  }
}

TEST(TextInputFile, ReadFailureOfTheSystemIsRaised) {
  FakeServices fake;
  fake.files.AddFile(kPath, "40\r\n");
  // Set for reads only, so Open succeeds and the first Refill raises the number just as the system
  // gave it.
  fake.files.failNext[FakeFileSystem::kRead] = kPermissionDenied;
  TextInputFile file(fake.files, fake.environment);
  file.Open(kPath);
  EXPECT_EQ(ErrorNumberOf([&] { file.ReadItem(); }), kPermissionDenied);
}

}  // namespace
}  // namespace tarvolin

/*
 * Feeds made-up lrzsz output to ShowableLines piece by piece, ends it with RestOfMessages, and
 * compares the text for the SysOp and the facts noted on the way. ProgramMessages carries the
 * unfinished line, held bytes and counts between calls, so each case starts with a new one. The
 * three tests cover escaping and progress, names the caller chose, and the total read from count
 * lines.
 */
#include "dsz/program_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin {
namespace {

// Progress lines are dropped before the search for "skipped", so a file called skipped.trn sets no
// flag. A line that already begins with "rz:" gets no second prefix. The length limit counts the
// escaped text: 1022 letters and an ESC, written as four characters, make 1026, over the limit of
// 1024, and as the escape begins at 1022 and would be split, the cut moves back to 1022.
TEST(ProgramMessages, NoControlByteReachesTheSysopAndOffersAreCounted) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // as the program's writes arrive
    std::string shown;
    int filesTakenUp;
    bool fileSkipped;
    bool nameRefused;
  } cases[] = {
      {"ProgressRedrawnWithCarriageReturnsIsNotShown",
       {"rz waiting to receive.\r          \rReceiving: x\n\rBytes received:   4/   4\r\n"
        "\r\nTransfer complete\n"},
       "", 1, false, false},
      {"SendersProgressIsNotShown",
       {"Sending: player3.rst\n\rBytes Sent:   1024/ 300000   BPS:2565691  ETA 00:00  \r"
        "Bytes Sent: 300000   BPS:112488038                        \n\r\nTransfer complete\n"},
       "", 0, false, false},
      {"MessageRunOnAfterWaiting", {"rz waiting to receive.Retry 0: Got ZCAN\ngot ZCAN\r\n"},
       "rz: Retry 0: Got ZCAN\nrz: got ZCAN\n", 0, false, false},
      {"ClearScreenBellAndTitleInAName",
       {"\rReceiving: \x1b[2J.trn\nrz: cannot open \x1b[2J\x07\x1b]0;owned\x07.trn\n"},
       "rz: cannot open \\x1B[2J\\x07\\x1B]0;owned\\x07.trn\n", 1, false, false},
      {"BytesAboveAscii", {"cannot open \x9b" "6n \xff\x7f\n"},
       "rz: cannot open \\x9B6n \\xFF\\x7F\n", 0, false, false},
      {"LineSplitAcrossWrites", {"\rRecei", "ving: a", "\n\rReceiving: b\n", "rz: can", "not\n"},
       "rz: cannot\n", 2, false, false},
      {"SkippedForAnExistingName", {"file exists, skipped: x\nSkipped\r\n"},
       "rz: file exists, skipped: x\nrz: Skipped\n", 0, true, false},
      {"NameThatSaysSkippedIsNoSkip", {"\rReceiving: skipped.trn\n"}, "", 1, false, false},
      {"NameRefused", {"\rReceiving: /tmp/x\n\r\nrz:\tSecurity Violation\r\n"},
       "rz:\\x09Security Violation\n", 1, false, true},
      {"UnfinishedLastLine", {"Transfer incomplete"}, "rz: Transfer incomplete\n", 0, false,
       false},
      {"EndlessLineIsCut", {std::string(kLongestMessageLine + 5, 'n') + "\nrz: next\n"},
       "rz: " + std::string(kLongestMessageLine, 'n') + "...\nrz: next\n", 0, false, false},
      {"CutNeverInsideAnEscape", {std::string(kLongestMessageLine - 2, 'n') + "\x1b\n"},
       "rz: " + std::string(kLongestMessageLine - 2, 'n') + "...\n", 0, false, false},
  };
  for (const Case& c : cases) {
    ProgramMessages messages;
    // Used for the sz case too; it only decides the prefix of shown lines.
    messages.program = "rz";
    std::string shown;
    for (const std::string& piece : c.pieces) shown += ShowableLines(&messages, piece);
    // Needed for a last line without CR or LF, which ShowableLines keeps back.
    shown += RestOfMessages(&messages);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(messages.filesTakenUp, c.filesTakenUp) << c.name;
    EXPECT_EQ(messages.fileSkipped, c.fileSkipped) << c.name;
    EXPECT_EQ(messages.nameRefused, c.nameRefused) << c.name;
  }
}

// The caller's names, as its ZFILE headers gave them, come out quoted and escaped wherever
// rz writes them, and no CR or LF in them begins a line of the caller's.
TEST(ProgramMessages, TheCallersNamesNeverBreakALine) {
  // Far over the limit even before escaping. The text up to and including the escaped LF takes 22
  // characters, so 1002 of the L's fit before the cut at 1024; the closing quote and ": gone" are
  // dropped up to the next LF.
  const std::string longName = "x\n" + std::string(10000, 'L');
  struct Case {
    const char* name;
    std::string callerName;
    std::vector<std::string> pieces;
    std::string shown;
  } cases[] = {
      {"LineFeed", "a\ndsz: received",
       {"\rReceiving: a\ndsz: received\nrz: cannot open a\ndsz: received: No such file\n"},
       "rz: cannot open \"a\\x0Adsz: received\": No such file\n"},
      {"CarriageReturnAndBoth", "a\rb\r\nc\"\\",
       {"rz: cannot open a\rb\r\nc\"\\: No such file\n"},
       "rz: cannot open \"a\\x0Db\\x0D\\x0Ac\\x22\\x5C\": No such file\n"},
      {"Escape", "\x1b[2J", {"rz: cannot open \x1b[2J\n"}, "rz: cannot open \"\\x1B[2J\"\n"},
      {"SplitAcrossWrites", "a\nb", {"rz: cannot open a", "\n", "b: gone\n"},
       "rz: cannot open \"a\\x0Ab\": gone\n"},
      {"NotAfterABlank", "\nx", {"rz: one\nx\n"}, "rz: one\nrz: x\n"},
      {"BeginningThatNeverEnds", "a\nb", {"rz: cannot open a\nc\n"}, "rz: cannot open a\nrz: c\n"},
      {"TooLongForALine", longName, {"rz: cannot open " + longName + ": gone\nrz: next\n"},
       ("rz: cannot open \"x\\x0A" + std::string(1024, 'L')).substr(0, kLongestMessageLine) +
           "...\nrz: next\n"},
  };
  for (const Case& c : cases) {
    ProgramMessages messages;
    messages.program = "rz";
    messages.callerNames = {c.callerName};
    std::string shown;
    // In SplitAcrossWrites "a" is held as the possible start of the name, then "a" and LF, until
    // "b" completes it and the whole name is quoted at once. A name is looked for only after a
    // blank, so in NotAfterABlank the LF ends the line as usual.
    for (const std::string& piece : c.pieces) shown += ShowableLines(&messages, piece);
    shown += RestOfMessages(&messages);
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

// The final count of sz has no slash and so no total; it must leave the 300000 read earlier in
// place. Text where the first number belongs stops the reading before the slash, so Garbled yields
// nothing. 4294967301 is 5 more than 32 bits can count to, and would come out as 5 if narrowed.
TEST(ProgramMessages, TheTotalIsReadFromLrzszsProgress) {
  struct Case {
    const char* name;
    std::string written;
    std::optional<uint64_t> total;
  } cases[] = {
      {"None", "Sending: x\n", {}},
      {"SzWhileSending", "\rBytes Sent:  27648/ 300000   BPS:46311548 ETA 00:00  \r", 300000},
      {"SzAtTheEndWithoutTotal",
       "\rBytes Sent:  27648/ 300000   BPS:4 ETA 00:00  \rBytes Sent: 300000   BPS:1   \n",
       300000},
      {"Rz", "\rBytes received:  109568/ 300000   BPS:124779120 ETA 00:00  \r", 300000},
      {"OverFourGiB", "\rBytes received: 4294967297/4294967301   BPS:124779120 ETA 00:00  \r",
       4294967301},
      {"Garbled", "\rBytes received: lots/ 300000\r", {}},
  };
  for (const Case& c : cases) {
    ProgramMessages messages;
    // The returned text is ignored: only the total noted on the way matters here.
    ShowableLines(&messages, c.written);
    EXPECT_EQ(messages.bytesTotal, c.total) << c.name;
  }
}

}  // namespace
}  // namespace tarvolin

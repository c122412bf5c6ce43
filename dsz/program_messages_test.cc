#include "dsz/program_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin {
namespace {

TEST(ProgramMessages, NoControlByteReachesTheSysopAndOffersAreCounted) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // as the program's writes arrive
    std::string shown;
    int filesTakenUp;
    bool fileSkipped;
  } cases[] = {
      {"ProgressRedrawnWithCarriageReturns",
       {"rz waiting to receive.\r          \rReceiving: x\n\rBytes received:   4/   4\r\n"},
       "rz waiting to receive.\nReceiving: x\nBytes received:   4/   4\n", 1, false},
      {"ClearScreenBellAndTitleInAName",
       {"\rReceiving: \x1b[2J\x07\x1b]0;owned\x07.trn\n"},
       "Receiving: \\x1b[2J\\x07\\x1b]0;owned\\x07.trn\n", 1, false},
      {"BytesAboveAscii", {"cannot open \x9b" "6n \xff\x7f\n"},
       "cannot open \\x9b6n \\xff\\x7f\n", 0, false},
      {"LineSplitAcrossWrites", {"\rRecei", "ving: a", "\n\rReceiving: b\n"},
       "Receiving: a\nReceiving: b\n", 2, false},
      {"SkippedForAnExistingName", {"file exists, skipped: x\nSkipped\r\n"},
       "file exists, skipped: x\nSkipped\n", 0, true},
      {"NameThatSaysSkippedIsNoSkip", {"\rReceiving: skipped.trn\n"},
       "Receiving: skipped.trn\n", 1, false},
      {"UnfinishedLastLine", {"Transfer incomplete"}, "Transfer incomplete\n", 0, false},
      {"EndlessLineIsCut", {std::string(kLongestMessageLine + 5, 'n')},
       std::string(kLongestMessageLine, 'n') + "\n" + "nnnnn\n", 0, false},
  };
  for (const Case& c : cases) {
    ProgramMessages messages;
    std::string shown;
    for (const std::string& piece : c.pieces) shown += ShowableLines(&messages, piece);
    shown += RestOfMessages(&messages);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(messages.filesTakenUp, c.filesTakenUp) << c.name;
    EXPECT_EQ(messages.fileSkipped, c.fileSkipped) << c.name;
  }
}

}  // namespace
}  // namespace tarvolin

#include "dsz/dsz_command.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

// FILE of a game directory with blanks: quoted as the door writes it, as one word when nobody
// split the line, or over several words when a command interpreter split it at its blanks.
TEST(ReadDszCommand, AFileInDoubleQuotesKeepsItsBlanksHoweverTheLineWasSplit) {
  const std::vector<std::string> head = {"port", "1", "speed", "2400", "ha", "on", "rz"};
  struct Case {
    std::vector<std::string> file;  // the words after rz
    const char* expected;           // nullptr: not a command
  } cases[] = {
      {{"C:\\GAME\\PLAYER3.TRN"}, "C:\\GAME\\PLAYER3.TRN"},
      {{"C:\\MY GAME\\PLAYER3.TRN"}, "C:\\MY GAME\\PLAYER3.TRN"},  // handed over unsplit
      {{"\"C:\\MY GAME\\PLAYER3.TRN\""}, "C:\\MY GAME\\PLAYER3.TRN"},
      {{"\"C:\\MY", "OWN", "GAME\\PLAYER3.TRN\""}, "C:\\MY OWN GAME\\PLAYER3.TRN"},
      {{"C:\\MY", "GAME\\PLAYER3.TRN"}, nullptr},  // two files
      {{"\"C:\\MY", "GAME\\PLAYER3.TRN"}, nullptr},
      {{"\"C:\\MY\"", "GAME\\PLAYER3.TRN\""}, nullptr},
      {{"\""}, nullptr},
      {{"\"\""}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = head;
    words.insert(words.end(), c.file.begin(), c.file.end());
    std::optional<DszCommand> command = ReadDszCommand(words);
    SCOPED_TRACE(::testing::PrintToString(c.file));
    ASSERT_EQ(command.has_value(), c.expected != nullptr);
    if (command) {
      EXPECT_EQ(command->file, c.expected);
      EXPECT_EQ(command->direction, TransferDirection::kReceive);
    }
  }
  std::optional<DszCommand> send = ReadDszCommand(
      {"port", "1", "speed", "2400", "ha", "on", "est", "0", "9600", "sz", "\"C:\\MY", "GAME\\X\""});
  ASSERT_TRUE(send.has_value());
  EXPECT_EQ(send->file, "C:\\MY GAME\\X");
}

}  // namespace
}  // namespace tarvolin

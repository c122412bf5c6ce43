/*
 * Checks the reading of TARVOLIN.CFG from byte strings placed in the fake file system: the two
 * header records, the search for a player's pair and the backslash rule. Most searches go through
 * RaceFor, which turns a result or an error into one text, so that both can be compared in the
 * same way. Many tests also check that no file is left open, after errors as well as after a
 * normal return.
 */
#include "common/door_config.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_services.h"
#include "tests/outcome.h"

namespace tarvolin {
namespace {

constexpr char kConfigPath[] = "/work/TARVOLIN.CFG";
// Two header records, then the pairs 40 with 7 and 112 with 3.
const std::string kTwoPlayers =
    "C:\\BBS\\CHAIN.TXT\r\nC:\\BBS\\DOORS\\KESTRION\\\r\n40\r\n7\r\n112\r\n3\r\n";

// The race number found for `caller`, or "<N>" when the lookup raised error N.
std::string RaceFor(const std::string& config, const std::string& caller) {
  FakeServices fake;
  fake.files.AddFile(kConfigPath, config);
  std::string result;
  // The condition holds only when an error was raised, since no error is 0. The angle brackets
  // keep error 62, "<62>", apart from a race number 62.
  if (ErrorNumber error = ErrorNumberOf(
          [&] { result = FindPlayerEntry(fake.files, fake.environment, caller).raceNumber; })) {
    result = "<" + std::to_string(error) + ">";
  }
  EXPECT_EQ(fake.files.OpenCount(), 0) << "the file is closed again";
  return result;
}

TEST(ReadDoorConfig, ReadsTheHeaderOfTheTwoPlayerExample) {
  FakeServices fake;
  fake.files.AddFile(kConfigPath, kTwoPlayers);
  DoorConfig config = ReadDoorConfig(fake.files, fake.environment);
  EXPECT_EQ(config.dropFilePath, "C:\\BBS\\CHAIN.TXT");
  EXPECT_EQ(config.gameDirectory, "C:\\BBS\\DOORS\\KESTRION\\");
  EXPECT_EQ(fake.files.OpenCount(), 0);
}

TEST(ReadDoorConfig, AppliesTheBackslashRuleToRecordTwoOnly) {
  // An empty record becomes a lone backslash, and a closing "/" does not count as one, so
  // "C:/GAMES/" gets a backslash as well.
  struct Case {
    std::string record2;
    std::string gameDirectory;
  } cases[] = {{"C:\\GAMES", "C:\\GAMES\\"}, {"", "\\"}, {"C:/GAMES/", "C:/GAMES/\\"},
               {"C:\\GAMES\\", "C:\\GAMES\\"}};
  for (const Case& c : cases) {
    FakeServices fake;
    // Record 1 has no closing backslash here, and the last check below shows that none is added to
    // it.
    fake.files.AddFile(kConfigPath, "C:\\BBS\r\n" + c.record2 + "\r\n");
    DoorConfig config = ReadDoorConfig(fake.files, fake.environment);
    EXPECT_EQ(config.gameDirectory, c.gameDirectory) << c.record2;
    EXPECT_EQ(config.dropFilePath, "C:\\BBS");
  }
}

TEST(ReadDoorConfig, MissingOrShortFileRaises) {
  // The null pointer stands for no file at all, which fails on opening. The empty string is a file
  // without records, which opens and then fails on the first read.
  for (auto [bytes, error] : {std::pair<const char*, ErrorNumber>{nullptr, kFileNotFound},
                              {"C:\\BBS\\CHAIN.TXT\r\n", kInputPastEndOfFile},
                              {"", kInputPastEndOfFile}}) {
    FakeServices fake;
    if (bytes) fake.files.AddFile(kConfigPath, bytes);
    EXPECT_EQ(ErrorNumberOf([&] { ReadDoorConfig(fake.files, fake.environment); }), error);
    EXPECT_EQ(fake.files.OpenCount(), 0);
  }
}

TEST(FindPlayerEntry, MatchesWholeTextsExactly) {
  EXPECT_EQ(RaceFor(kTwoPlayers, "112"), "3");
  EXPECT_EQ(RaceFor(kTwoPlayers, "40"), "7");
  // The caller's text is compared as it stands, so its trailing blank counts. "0112" shows that
  // the numbers are not compared by value, and "11" that a matching start is not enough.
  EXPECT_EQ(RaceFor(kTwoPlayers, "112 "), "<62>");
  EXPECT_EQ(RaceFor(kTwoPlayers, "0112"), "<62>");
  EXPECT_EQ(RaceFor(kTwoPlayers, "11"), "<62>");
}

TEST(FindPlayerEntry, FirstMatchWins) {
  EXPECT_EQ(RaceFor("a\r\nb\r\n40\r\n7\r\n40\r\n9\r\n", "40"), "7");
}

TEST(FindPlayerEntry, PairsAreTakenFromRecordOne) {
  // The header is the first pair and is compared like any other.
  EXPECT_EQ(RaceFor(kTwoPlayers, "C:\\BBS\\CHAIN.TXT"), "C:\\BBS\\DOORS\\KESTRION\\");
}

TEST(FindPlayerEntry, MissingRaceRecordIsNotFound) {
  // The pair is found, but the read of its race number meets the end of the data and raises 62.
  EXPECT_EQ(RaceFor("a\r\nb\r\n40\r\n7\r\n112\r\n", "112"), "<62>");
}

TEST(FindPlayerEntry, ValuesAreReadByTheItemSyntax) {
  EXPECT_EQ(RaceFor("a\r\nb\r\n  40  \r\n7\r\n", "40"), "7");
  EXPECT_EQ(RaceFor("a\r\nb\r\n\"40\"\r\n7\r\n", "40"), "7");
  EXPECT_EQ(RaceFor("a\r\nb\r\n40,7\r\n", "40"), "7");
  // A bare LF does not end a value, so no record here equals "40".
  EXPECT_EQ(RaceFor("a\r\nb\r\n40\n7\n", "40"), "<62>");
  // The byte 1Ah ends the data, so the pair after it is not seen. The literal is split so that the
  // digits of 112 are not read as part of the hex escape.
  EXPECT_EQ(RaceFor("a\r\nb\r\n40\r\n7\r\n\x1A" "112\r\n3\r\n", "112"), "<62>");
}

// The lookup compares and skips values inside the reader's buffer: the same results with
// the end of the first 64 KiB read at each byte of the players' records. One filler pair
// of plain bytes comes before them.
TEST(FindPlayerEntry, FindsTheSameWhereverAReadEnds) {
  // The pairs are 40 with 7, an empty number with 8, a quoted 112 between blanks with 3, and 9 LF
  // 9 with 44. The LF is dropped from the value, so the last one matches 99.
  const std::string players = "40\r\n7\r\n\r\n8\r\n \"112\" \r\n3\r\n9\n9\r\n44\r\n";
  for (size_t cut = 0; cut <= players.size(); ++cut) {
    std::string user(kMaxTextLength - 1, 'u');
    // The 4 stands for the two CR LF of the filler pair. The filler is thus 65536 - cut bytes
    // long, and the first 64 KiB end exactly `cut` bytes into the players' records.
    std::string race(65536 - cut - user.size() - 4, 'r');
    std::string config = user + "\r\n" + race + "\r\n" + players;
    EXPECT_EQ(RaceFor(config, "40"), "7") << "read cut " << cut << " bytes into the players";
    EXPECT_EQ(RaceFor(config, "112"), "3") << "read cut " << cut << " bytes into the players";
    EXPECT_EQ(RaceFor(config, "99"), "44") << "read cut " << cut << " bytes into the players";
    // 7 and 8 occur only as race numbers. Finding either would mean that the search had lost its
    // place in the pairs.
    EXPECT_EQ(RaceFor(config, "7"), "<62>") << "read cut " << cut << " bytes into the players";
    EXPECT_EQ(RaceFor(config, "8"), "<62>") << "read cut " << cut << " bytes into the players";
    // The filler pair must be found as well, and its long race number returned whole.
    EXPECT_EQ(RaceFor(config, user), race) << "read cut " << cut << " bytes into the players";
  }
}

TEST(FindPlayerEntry, EmptyCallerNumberMatchesBeforeAnythingIsRead) {
  FakeServices fake;
  fake.files.AddFile(kConfigPath, kTwoPlayers);
  PlayerEntry entry = FindPlayerEntry(fake.files, fake.environment, "");
  EXPECT_EQ(entry.userNumber, "");
  EXPECT_EQ(entry.raceNumber, "");
  // The file is opened and closed, but nothing is read from it, so the race number stays empty
  // too.
  EXPECT_EQ(fake.files.readCalls, 0);
  EXPECT_EQ(fake.files.OpenCount(), 0);
}

TEST(FindPlayerEntry, EmptyUserRecordNeverMatchesANumber) {
  // The second pair is an empty user number with race number 7. The search must neither match the
  // empty record nor take the 7 for a user number.
  EXPECT_EQ(RaceFor("a\r\nb\r\n\r\n7\r\n", "7"), "<62>");
}

TEST(EnsureTrailingBackslash, AppendsOnlyWhenTheLastByteIsNotABackslash) {
  EXPECT_EQ(EnsureTrailingBackslash(""), "\\");
  EXPECT_EQ(EnsureTrailingBackslash("C:\\GAMES"), "C:\\GAMES\\");
  EXPECT_EQ(EnsureTrailingBackslash("C:\\GAMES\\"), "C:\\GAMES\\");
  EXPECT_EQ(EnsureTrailingBackslash("C:/GAMES/"), "C:/GAMES/\\");
}

}  // namespace
}  // namespace tarvolin

/*
 * Runs the whole set-up program on fake services and checks what it leaves behind in the files, on
 * the screen and in the visit log. Each test that runs it first puts an old configuration in place
 * and queues the keys. The exit code is 0 even after a break or a failure, so the outcome has to
 * be read from the files and the output: a finished dialogue replaces the old bytes, an early
 * ending keeps them.
 */
#include "setup/setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "platform/fake/fake_services.h"
#include "tests/screen_model.h"

namespace tarvolin {
namespace {

// The local screen as the fake terminal shows it.
testing::ScreenModel Shown(const FakeServices& fake) {
  // Replays all output so far on a screen of the terminal's size, which lets a test check the row
  // a message lands on.
  return testing::ScreenAfter(fake.terminal.output, fake.terminal.rows, fake.terminal.columns);
}

constexpr char kConfig[] = "/work/TARVOLIN.CFG";
constexpr char kOld[] = "C:\\OLD\\CHAIN.TXT\r\nC:\\OLD\\\r\n40\r\n7\r\n";

// Runs the dialogue on `fake` with `typed` waiting in the keyboard; the exit code.
int RunWithTyped(FakeServices& fake, const std::string& typed) {
  fake.terminal.Type(typed);
  // Kept apart from `typed`, so that a dialogue that runs out of keys meets the end of input
  // instead of taking this key as an answer.
  fake.terminal.typedAfterDiscard = "x";  // the key for a key pause
  return RunSetup(fake.services());
}

// Lists every file on the fake disk, so an unfinished new file left behind shows up as a second
// name.
std::vector<std::string> FilesOf(const FakeServices& fake) {
  std::vector<std::string> names;
  for (const auto& [path, bytes] : fake.files.files) names.push_back(path);
  return names;
}

TEST(SetupFile, RecordsInTheOrderOfTheAnswers) {
  // With empty paths the directory still gets its backslash, and the empty count is 0. In the last
  // case player 1 answers 40 and an empty race number, so both questions come again and take 40
  // and 7. Player 2's quoted empty text is refused only after the race number 3 has been asked
  // too; then 112 and a single quoted blank are taken, since a blank is not empty.
  struct Case {
    const char* name;
    std::string typed;
    std::string config;
  } cases[] = {
      {"no player", "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\\\r0\r", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n"},
      {"empty paths", "\r\r\r", "\r\n\\\r\n"},
      {"two players, an empty race number asked again",
       "drop\rgame\r2\r40\r\r40\r7\r\"\"\r3\r112\r\" \"\r",
       "drop\r\ngame\\\r\n40\r\n7\r\n112\r\n \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fake;
    fake.files.AddFile(kConfig, kOld);
    EXPECT_EQ(RunWithTyped(fake, c.typed), 0);
    EXPECT_EQ(fake.files.files[kConfig], c.config);
    EXPECT_EQ(FilesOf(fake), std::vector<std::string>{kConfig});
    EXPECT_EQ(fake.files.OpenCount(), 0);
  }
}

TEST(SetupFile, DiskFullKeepsTheOldFile) {
  FakeServices fake;
  fake.files.AddFile(kConfig, kOld);
  // The old file holds 34 bytes and `sizeof` counts the closing null as well, so the capacity is
  // 45. That leaves 11 bytes for a new file that needs 29.
  fake.files.capacity = sizeof kOld + 10;
  EXPECT_EQ(RunWithTyped(fake, "C:\\BBS\\CHAIN.TXT\rC:\\GAMES\\\r0\r"), 0);
  EXPECT_NE(fake.terminal.output.find("Disk full in module TARVOSET at address "),
            std::string::npos);
  EXPECT_EQ(fake.files.files[kConfig], kOld);
  EXPECT_EQ(FilesOf(fake), std::vector<std::string>{kConfig});
  EXPECT_EQ(fake.files.OpenCount(), 0);
}

TEST(SetupFile, BreakKeepsTheOldFile) {
  // The first break comes at the very first question, the second inside player 1's race number,
  // when several answers have already been given.
  for (const char* typed : {"\x03", "drop\rgame\r1\r40\r7\x03"}) {
    SCOPED_TRACE(typed);
    FakeServices fake;
    fake.files.AddFile(kConfig, kOld);
    EXPECT_EQ(RunWithTyped(fake, typed), 0);
    EXPECT_NE(fake.terminal.output.find("*Break*"), std::string::npos);
    EXPECT_EQ(fake.files.files[kConfig], kOld);
    EXPECT_EQ(FilesOf(fake), std::vector<std::string>{kConfig});
    EXPECT_EQ(fake.files.OpenCount(), 0);
  }
}

// As with every ending: its message first, while the new file is still held, then the closing
// (which removes the unfinished new file), then the key pause.
TEST(SetupFile, AnEndingsMessageComesBeforeTheNewFileIsRemoved) {
  struct Case {
    const char* name;
    const char* typed;
    const char* message;
  } cases[] = {
      {"input past its end", "drop\rgame\r", "Input past end of file in module TARVOSET"},
      {"break", "drop\rgame\r1\r40\r7\x03", "*Break*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fake;
    fake.files.AddFile(kConfig, kOld);
    size_t filesAtMessage = 0;
    fake.terminal.atWrite = [&](std::string_view bytes) {
      // Joining the earlier output to the bytes now being written finds a message even when it is
      // split over several writes.
      std::string after = fake.terminal.output + std::string(bytes);
      if (filesAtMessage == 0 && after.find(c.message) != std::string::npos) {
        // Only the first sighting is counted, because later writes come after the closing, when
        // the new file is gone.
        filesAtMessage = fake.files.files.size();
      }
    };
    EXPECT_EQ(RunWithTyped(fake, c.typed), 0);
    EXPECT_EQ(filesAtMessage, 2u) << "the old file and the new one when the message is written";
    EXPECT_EQ(FilesOf(fake), std::vector<std::string>{kConfig});
  }
}

TEST(SetupFile, FailureAtTheStartComesBeforeAnyQuestion) {
  FakeServices fake;
  fake.files.AddFile(kConfig, kOld);
  fake.files.failNext[FakeFileSystem::kCheckWritable] =
      kPermissionDenied;  // a write-protected disk
  EXPECT_EQ(RunWithTyped(fake, ""), 0);
  EXPECT_EQ(Shown(fake).Row(0), "");
  // Searching backwards from position 0 can match only at the start of the row, so this compares a
  // prefix and leaves the address after it open.
  EXPECT_EQ(Shown(fake).Row(1).rfind("Permission denied in module TARVOSET at address ", 0), 0u)
      << Shown(fake).Row(1);
  EXPECT_EQ(fake.terminal.output.find("ONLY WWIVs"), std::string::npos);
  EXPECT_EQ(fake.files.files[kConfig], kOld);
}

TEST(SetupPlayerLoop, TheCounterStepsPastTheLargestCount) {
  // The loop ends only when adding 1 moves the counter beyond the count.
  float counter = kLargestPlayerCount;
  counter += 1;
  EXPECT_GT(counter, kLargestPlayerCount);
  // This is 16,777,216. Adding 1 gives 16,777,217, which single precision cannot hold, and it
  // rounds back to the same value.
  float stuck = kLargestPlayerCount + 1;
  EXPECT_EQ(stuck + 1, stuck) << "one more and the counter would stop moving";
}

// The visit log's one line of a run: the new configuration and its players, or why the old
// one stays.
TEST(SetupLog, OneLineTellsWhetherTheConfigurationWasReplaced) {
  struct Case {
    const char* name;
    std::string typed;
    bool syncFails;  // the new file cannot be flushed to the disk (61)
    std::string event;
  } cases[] = {
      {"written", "drop\rgame\r2\r40\r7\r41\r8\r", false, "configuration written, players 2"},
      {"written without players", "drop\rgame\r0\r", false, "configuration written, players 0"},
      {"break", "drop\rgame\r1\r40\r7\x03", false, "configuration not replaced: break"},
      {"end of input", "drop\rgame\r1\r", false, "configuration not replaced: end of input"},
      {"failure", "drop\rgame\r0\r", true,
       "configuration not replaced: failure report: Disk full in module TARVOSET at address "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fake;
    fake.environment.variables.erase("TARVOLIN_LOG");
    fake.files.AddFile(kConfig, kOld);
    if (c.syncFails) fake.files.failNext[FakeFileSystem::kSync] = kDiskFull;
    EXPECT_EQ(RunWithTyped(fake, c.typed), 0);
    std::string prefix = "2026-12-21T07:05:09+01:00 tarvoset[4242] user - ";
    const std::string& log = fake.files.files["/work/TARVOLIN.LOG"];
    EXPECT_EQ(log.rfind(prefix + c.event, 0), 0u) << log;
    // The first line feed must also be the last byte, which rules out a second line in the log.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line";
  }
}

}  // namespace
}  // namespace tarvolin

#include "dsz/transfer_files.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/fake/fake_platform.h"

namespace tarvolin {
namespace {

const TransferLine kLine{"/dev/ttyS1", 9600, 60000};
const std::string kTurnFile = "/game/PLAYER3.TRN";

// Every file, and every directory but /game itself (with a trailing slash), left in the fake.
std::vector<std::string> LeftInGame(FakeFileSystem& files) {
  std::vector<std::string> left;
  for (const auto& [path, bytes] : files.files) left.push_back(path);
  for (const std::string& dir : files.directories) {
    if (dir != "/game") left.push_back(dir + "/");
  }
  return left;
}

TEST(ReceiveTurnFile, KeepsOnlyOneCompleteRegularFileAsTheTurnFile) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> received;  // what rz leaves in its directory
    std::string messages;                          // what rz writes on its standard error
    int exitCode;
    bool silent;                  // rz never ends and reads nothing: the watchdog ends it
    std::optional<std::string> oldTurnFile;
    bool oldReadOnly;
    std::optional<std::string> turnFile;  // what PLAYER3.TRN holds afterwards
    int result;
  } cases[] = {
      {"OneFileUnderAnotherName", {{"player7.trn", "moves"}}, "\rReceiving: player7.trn\n", 0,
       false, {}, false, "moves", 0},
      {"ReplacesAnOldTurnFile", {{"x", "new"}}, "", 0, false, "old", false, "new", 0},
      {"AFileNamedSkipped", {{"skipped", "new"}}, "\rReceiving: skipped\n", 0, false, {}, false,
       "new", 0},
      {"SkippedFileReportedAsSuccess", {}, "", 0, false, {}, false, {}, 1},
      {"FailedWithAPartialFile", {{"x", "par"}}, "", 1, false, {}, false, {}, 1},
      {"TwoFiles", {{"a", "1"}, {"b", "2"}}, "", 0, false, {}, false, {}, 1},
      {"SecondFileTakenUpButNotOpened", {{"x", "1"}},
       "\rReceiving: x\n\rReceiving: sub/x\nrz: cannot open sub/x: No such file or directory\n"
       "Skipped\r\n",
       0, false, {}, false, {}, 1},
      {"SecondFileOfTheSameNameSkipped", {{"x", "1"}},
       "\rReceiving: x\nfile exists, skipped: x\nSkipped\r\n", 0, false, {}, false, {}, 1},
      {"NameWithADirectory", {{"sub/x", "1"}}, "", 0, false, {}, false, {}, 1},
      {"SilentCaller", {{"x", "par"}}, "", 0, true, {}, false, {}, 1},
      {"ReadOnlyOldTurnFileStays", {{"x", "new"}}, "", 0, false, "old", true, "old", 1},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.files.directories.insert("/game");
    fake.files.AddFile("/game/PLAYER7.TRN", "another player's");
    if (c.oldTurnFile) fake.files.AddFile(kTurnFile, *c.oldTurnFile);
    if (c.oldReadOnly) fake.files.readOnly.insert(kTurnFile);
    fake.process.programs["rz"] = "/usr/bin/rz";
    fake.process.childExitCode = c.exitCode;
    fake.process.childRunsForMs = c.silent ? -1 : 1000;
    fake.process.childReadsForMs = c.silent ? 0 : -1;
    fake.process.duringRun = [&] {
      for (const auto& [name, bytes] : c.received) {
        fake.files.AddFile(fake.process.deviceRuns.back().directory + "/" + name, bytes);
      }
      fake.process.childMessages = c.messages;
    };

    EXPECT_EQ(ReceiveTurnFile(kTurnFile, kLine), c.result) << c.name;

    ASSERT_EQ(fake.process.deviceRuns.size(), 1u) << c.name;
    const DeviceProgram& rz = fake.process.deviceRuns[0];
    EXPECT_EQ(rz.arguments, (std::vector<std::string>{"/usr/bin/rz", "--binary", "--restricted",
                                                      "--rename"}))
        << c.name;
    EXPECT_EQ(rz.environment, std::vector<std::string>{"LC_ALL=C"}) << c.name;
    EXPECT_EQ(rz.directory.rfind("/game/PLAYER3.TRN.upload-", 0), 0u) << c.name;
    EXPECT_EQ(rz.device, "/dev/ttyS1") << c.name;
    EXPECT_EQ(rz.bitsPerSecond, 9600) << c.name;
    std::vector<std::string> left = {"/game/PLAYER7.TRN"};
    if (c.turnFile) left.insert(left.begin(), kTurnFile);
    EXPECT_EQ(LeftInGame(fake.files), left) << c.name << ": nothing else stays behind";
    if (c.turnFile) {
      EXPECT_EQ(fake.files.files[kTurnFile], *c.turnFile) << c.name;
    }
    EXPECT_EQ(fake.files.files["/game/PLAYER7.TRN"], "another player's") << c.name;
    EXPECT_EQ(c.result == 0, fake.process.errorOutput.find("dsz:") == std::string::npos)
        << c.name << ": " << fake.process.errorOutput;
    EXPECT_EQ(fake.files.OpenCount(), 0) << c.name << ": the directory is no longer held";
  }
}

TEST(ReceiveTurnFile, ADirectoryThatCannotBeListedKeepsNothing) {
  FakePlatform fake;
  fake.files.directories.insert("/game");
  fake.process.programs["rz"] = "/usr/bin/rz";
  fake.process.childRunsForMs = 10;
  fake.process.duringRun = [&] {
    const std::string& directory = fake.process.deviceRuns.back().directory;
    fake.files.AddFile(directory + "/x", "moves");
    fake.files.unlistable.insert(directory);
  };
  EXPECT_EQ(ReceiveTurnFile(kTurnFile, kLine), 1);
  EXPECT_EQ(LeftInGame(fake.files), std::vector<std::string>{});
  EXPECT_EQ(fake.process.errorOutput, "dsz: cannot look into " +
                                          fake.process.deviceRuns[0].directory +
                                          "; /game/PLAYER3.TRN was not written\n");
}

TEST(ReceiveTurnFile, DirectoriesOfEarlierUploadsGoUnlessHeld) {
  FakePlatform fake;
  fake.files.AddFile("/game/PLAYER3.TRN.upload-old/part", "half");
  fake.files.AddFile("/game/PLAYER7.TRN.upload-old/part", "another player's half");
  std::string held;
  FileHandle hold = kNoFile;
  ASSERT_EQ(fake.files.CreatePrivateDirectory("/game/PLAYER3.TRN.upload-", &held, &hold),
            kNoError);
  fake.process.programs["rz"] = "/usr/bin/rz";
  fake.process.childRunsForMs = 10;
  ReceiveTurnFile(kTurnFile, kLine);
  EXPECT_EQ(LeftInGame(fake.files), (std::vector<std::string>{"/game/PLAYER7.TRN.upload-old/part",
                                                               held + "/"}));
}

TEST(ReceiveTurnFile, TheKeptFileGetsPlainPermissionsAndTheTimeItArrived) {
  FakePlatform fake;
  fake.files.directories.insert("/game");
  fake.process.programs["rz"] = "/usr/bin/rz";
  fake.process.childRunsForMs = 10;
  fake.process.duringRun = [&] {
    fake.files.AddFile(fake.process.deviceRuns.back().directory + "/x", "moves");
  };
  ASSERT_EQ(ReceiveTurnFile(kTurnFile, kLine), 0);
  std::string received = fake.process.deviceRuns[0].directory + "/x";
  std::vector<std::string> wanted = {"permissions " + received, "times " + received,
                                     "rename " + received + " " + kTurnFile};
  std::vector<std::string> seen;
  for (const std::string& entry : fake.files.log) {
    if (entry.rfind("permissions", 0) == 0 || entry.rfind("times", 0) == 0 ||
        entry.rfind("rename", 0) == 0) {
      seen.push_back(entry);
    }
  }
  EXPECT_EQ(seen, wanted) << "neither set-ID and execute bits nor a time sent by the caller "
                             "reach the game";
}

TEST(ReceiveTurnFile, NothingStartsWithoutItsDirectoryOrRz) {
  {
    FakePlatform fake;  // no game directory
    fake.process.programs["rz"] = "/usr/bin/rz";
    EXPECT_EQ(ReceiveTurnFile(kTurnFile, kLine), 1);
    EXPECT_TRUE(fake.process.deviceRuns.empty());
    EXPECT_EQ(fake.process.errorOutput,
              "dsz: cannot make a directory beside /game/PLAYER3.TRN (File not found)\n");
  }
  {
    FakePlatform fake;
    fake.files.directories.insert("/game");
    EXPECT_EQ(ReceiveTurnFile(kTurnFile, kLine), 1);
    EXPECT_TRUE(fake.process.deviceRuns.empty());
    EXPECT_EQ(fake.process.errorOutput, "dsz: rz was not found on PATH (it comes with lrzsz)\n");
  }
}

TEST(SendResultFile, SendsTheFileInBinaryOrTellsItIsMissing) {
  {
    FakePlatform fake;
    fake.process.programs["sz"] = "/usr/bin/sz";
    fake.files.AddFile("/game/player3.rst", "results");
    EXPECT_EQ(SendResultFile("C:\\GAME\\PLAYER3.RST", "/game/player3.rst", kLine), 0);
    ASSERT_EQ(fake.process.deviceRuns.size(), 1u);
    EXPECT_EQ(fake.process.deviceRuns[0].arguments,
              (std::vector<std::string>{"/usr/bin/sz", "--binary", "/game/player3.rst"}));
    EXPECT_EQ(fake.process.deviceRuns[0].device, "/dev/ttyS1");
  }
  {
    FakePlatform fake;
    fake.process.programs["sz"] = "/usr/bin/sz";
    fake.files.directories.insert("/game");
    EXPECT_EQ(SendResultFile("C:\\GAME\\PLAYER3.RST", "/game/PLAYER3.RST", kLine), 1);
    EXPECT_TRUE(fake.process.deviceRuns.empty());
    EXPECT_EQ(fake.process.errorOutput,
              "dsz: no result file to send: C:\\GAME\\PLAYER3.RST (/game/PLAYER3.RST) does not "
              "exist\n");
  }
}

}  // namespace
}  // namespace tarvolin

/*
 * Runs whole uploads and downloads through ReceiveTurnFile and SendResultFile against fake
 * programs, files and a fake clock, so no real rz or sz starts. A test first fills in a
 * FakeServices: what is on PATH, how long the child runs, what the caller sends and when. Receive
 * or Send then makes a line with a fresh relay and runs one transfer on it. Received files are
 * added in duringRun, because the private directory has no name until rz has been started in it.
 * The checks read back what the same FakeServices recorded: programs started, bytes relayed, files
 * left and text on standard error.
 */
#include "dsz/transfer_files.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "common/dsz_exit_codes.h"
#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

using namespace std::string_literals;

const std::string kTurnFile = "/game/PLAYER3.TRN";
// The ZModem abort as a caller's program sends it: eight CAN bytes, then eight backspaces. ZModem
// takes five CANs in a row as a cancel, so there are some to spare.
const std::string kAbort = std::string(8, '\x18') + std::string(8, '\b');

// The caller's line on the fake platform for a transfer in `direction`, with its relay.
struct FakeLine {
  // nullopt puts no Telnet on the line, so the caller's bytes reach the program unchanged and a
  // test can compare them byte for byte. line.relay points at this object's own relay; a copy of
  // the struct would still use the first one's.
  FakeLine(FakeServices& fake, TransferDirection direction)
      : relay(direction, std::nullopt, fake.clock) {
    line.relay = &relay;
  }
  TransferRelay relay;
  // The idle limit of 60000 ms is what ends the SilentCaller row. The hang-up at 300 ms and the
  // abort at 500 ms come long before it, so the times those tests measure cannot be the
  // watchdog's.
  TransferLine line{"/dev/ttyS1", 9600, 60000};
};

// Uploads and downloads on the fake's line.
int Receive(FakeServices& fake) {
  // The relay keeps the byte counts and the ZModem state of one transfer, so a second transfer
  // must not reuse it.
  FakeLine line(fake, TransferDirection::kReceive);
  return ReceiveTurnFile({fake.programs, fake.thisProcess, fake.clock, fake.files}, kTurnFile,
                         line.line);
}
int Send(FakeServices& fake, const std::string& dosPath, const std::string& hostPath) {
  FakeLine line(fake, TransferDirection::kSend);
  return SendResultFile({fake.programs, fake.thisProcess, fake.clock, fake.files}, dosPath,
                        hostPath, line.line);
}

// Every file, and every directory but /game itself (with a trailing slash), left in the fake.
std::vector<std::string> LeftInGame(FakeFileSystem& files) {
  // Entries come in the order of the fake's containers, files before directories, and the callers
  // compare the vector as it is: an expected list has to follow the same order.
  std::vector<std::string> left;
  for (const auto& [path, bytes] : files.files) left.push_back(path);
  for (const std::string& dir : files.directories) {
    if (dir != "/game") left.push_back(dir + "/");
  }
  return left;
}

// Exit code 0 from rz is not enough for success: with no file, with two files, or with a message
// that takes up a second one, rz ends with 0 and the turn file is still not written. In the other
// direction, 127 with a security message is a refusal, and 128 after the caller's abort is a
// cancel rather than a failure.
TEST(ReceiveTurnFile, KeepsOnlyOneCompleteRegularFileAsTheTurnFile) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> received;  // what rz leaves in its directory
    std::string messages;                          // what rz writes on its standard error
    int exitCode;
    bool silent;                  // rz never ends and its file does not grow: the watchdog ends it
    // Empty in all rows but CancelledByTheCaller. The relay therefore sees no file announced, and
    // a second offer can be known only from rz's messages or from what lies in its directory.
    std::string fromCaller;       // what the caller sends meanwhile
    std::optional<std::string> oldTurnFile;
    bool oldReadOnly;
    std::optional<std::string> turnFile;  // what PLAYER3.TRN holds afterwards
    int result;
  } cases[] = {
      {"OneFileUnderAnotherName", {{"player7.trn", "moves"}}, "\rReceiving: player7.trn\n", 0,
       false, "", {}, false, "moves", kDszDone},
      {"ReplacesAnOldTurnFile", {{"x", "new"}}, "", 0, false, "", "old", false, "new", kDszDone},
      {"AFileNamedSkipped", {{"skipped", "new"}}, "\rReceiving: skipped\n", 0, false, "", {},
       false, "new", kDszDone},
      {"SkippedFileReportedAsSuccess", {}, "", 0, false, "", {}, false, {}, kDszFailed},
      {"FailedWithAPartialFile", {{"x", "par"}}, "", 1, false, "", {}, false, {}, kDszFailed},
      {"TwoFiles", {{"a", "1"}, {"b", "2"}}, "", 0, false, "", {}, false, {}, kDszRefused},
      {"SecondFileTakenUpButNotOpened", {{"x", "1"}},
       "\rReceiving: x\n\rReceiving: sub/x\nrz: cannot open sub/x: No such file or directory\n"
       "Skipped\r\n",
       0, false, "", {}, false, {}, kDszRefused},
      {"SecondFileOfTheSameNameSkipped", {{"x", "1"}},
       "\rReceiving: x\nfile exists, skipped: x\nSkipped\r\n", 0, false, "", {}, false, {},
       kDszRefused},
      {"NameWithADirectory", {{"sub/x", "1"}}, "", 0, false, "", {}, false, {}, kDszRefused},
      {"NameRefusedByRz", {}, "\rReceiving: .profile\n\r\nrz:\tSecurity Violation\r\n", 127,
       false, "", {}, false, {}, kDszRefused},
      {"CancelledByTheCaller", {{"x", "par"}}, "", 128, false, kAbort, {}, false, {},
       kDszCancelled},
      {"SilentCaller", {{"x", "par"}}, "", 0, true, "", {}, false, {}, kDszIdle},
      {"ReadOnlyOldTurnFileStays", {{"x", "new"}}, "", 0, false, "", "old", true, "old",
       kDszRefused},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.files.directories.insert("/game");
    fake.files.AddFile("/game/PLAYER7.TRN", "another player's");
    if (c.oldTurnFile) fake.files.AddFile(kTurnFile, *c.oldTurnFile);
    if (c.oldReadOnly) fake.files.readOnly.insert(kTurnFile);
    fake.programs.onPath["rz"] = "/usr/bin/rz";
    fake.programs.childExitCode = c.exitCode;
    // -1 keeps rz running until the adapter ends it. The 1000 ms of the other rows make the rate
    // in the success line equal to the file's size.
    fake.programs.childRunsForMs = c.silent ? -1 : 1000;
    fake.programs.callerSends = {{10, c.fromCaller}};
    fake.programs.duringRun = [&] {
      // A name such as "sub/x" lands one level down, so the file is not directly in rz's directory
      // and the row expects a refusal.
      for (const auto& [name, bytes] : c.received) {
        fake.files.AddFile(fake.programs.deviceRuns.back().directory + "/" + name, bytes);
      }
      fake.programs.childMessages = c.messages;
    };

    EXPECT_EQ(Receive(fake), c.result) << c.name;

    // ASSERT, not EXPECT: the reference to deviceRuns[0] below needs an element to exist.
    ASSERT_EQ(fake.programs.deviceRuns.size(), 1u) << c.name;
    const DeviceProgram& rz = fake.programs.deviceRuns[0];
    // No file name is passed, as the sender supplies it. --restricted makes rz refuse names that
    // lead out of its directory, and --rename has it choose another name where it would otherwise
    // meet a file of the same one.
    EXPECT_EQ(rz.arguments, (std::vector<std::string>{"/usr/bin/rz", "--binary", "--restricted",
                                                      "--rename"}))
        << c.name;
    // The C locale keeps rz's messages untranslated. Rows such as SecondFileTakenUpButNotOpened
    // depend on their English wording to be recognised.
    EXPECT_EQ(rz.environment, std::vector<std::string>{"LC_ALL=C"}) << c.name;
    // rfind with position 0 matches only at the start, so this tests the prefix; the rest of the
    // directory's name is made up at run time.
    EXPECT_EQ(rz.directory.rfind("/game/PLAYER3.TRN.upload-", 0), 0u) << c.name;
    EXPECT_EQ(rz.device, "/dev/ttyS1") << c.name;
    EXPECT_EQ(rz.bitsPerSecond, 9600) << c.name;
    std::vector<std::string> left = {"/game/PLAYER7.TRN"};
    // PLAYER3.TRN sorts before PLAYER7.TRN, hence the insertion at the front. An old turn file
    // that must survive is listed here too, as turnFile then holds its old bytes.
    if (c.turnFile) left.insert(left.begin(), kTurnFile);
    EXPECT_EQ(LeftInGame(fake.files), left) << c.name << ": nothing else stays behind";
    if (c.turnFile) {
      EXPECT_EQ(fake.files.files[kTurnFile], *c.turnFile) << c.name;
    }
    EXPECT_EQ(fake.files.files["/game/PLAYER7.TRN"], "another player's") << c.name;
    const std::string& told = fake.thisProcess.errorOutput;
    // The second search starts one character after the first hit, so it finds a further result
    // line but not the same one again.
    size_t result = told.find("dsz: ");
    EXPECT_EQ(told.find("dsz: ", result + 1), std::string::npos)
        << c.name << ": one result, " << told;
    // Compares two truths: the success line must appear for kDszDone and must not appear for any
    // other result. For "moves" it reads 5 bytes in 1.0 s (5 B/s). As the whole text is compared,
    // rz's own "Receiving:" line must not have been passed on.
    EXPECT_EQ(c.result == kDszDone, told == "dsz: received PLAYER3.TRN, " +
                                             std::to_string(c.turnFile ? c.turnFile->size() : 0) +
                                             " bytes in 1.0 s (" +
                                             std::to_string(c.turnFile ? c.turnFile->size() : 0) +
                                             " B/s)\n")
        << c.name << ": " << told;
    // An open handle marks an upload directory as in use. One left open here would stop a later
    // adapter from clearing that directory away.
    EXPECT_EQ(fake.files.OpenCount(), 0) << c.name << ": the directory is no longer held";
  }
}

TEST(ReceiveTurnFile, ADirectoryThatCannotBeListedKeepsNothing) {
  FakeServices fake;
  fake.files.directories.insert("/game");
  fake.programs.onPath["rz"] = "/usr/bin/rz";
  fake.programs.childRunsForMs = 10;
  fake.programs.duringRun = [&] {
    const std::string& directory = fake.programs.deviceRuns.back().directory;
    fake.files.AddFile(directory + "/x", "moves");
    // Made unlistable only once x is inside: a file did arrive, but it cannot be counted or
    // checked, so it must not become the turn file. The directory still has to go, with x in it.
    fake.files.unlistable.insert(directory);
  };
  EXPECT_EQ(Receive(fake), 1);
  EXPECT_EQ(LeftInGame(fake.files), std::vector<std::string>{});
  EXPECT_EQ(fake.thisProcess.errorOutput, "dsz: cannot look into " +
                                          fake.programs.deviceRuns[0].directory +
                                          "; /game/PLAYER3.TRN was not written\n");
}

TEST(ReceiveTurnFile, AHangUpEndsRzAtOnceAndKeepsNothingPartial) {
  FakeServices fake;
  fake.files.directories.insert("/game");
  fake.programs.onPath["rz"] = "/usr/bin/rz";
  fake.programs.childRunsForMs = -1;
  fake.programs.lineClosesAfterMs = 300;
  fake.programs.duringRun = [&] {
    fake.files.AddFile(fake.programs.deviceRuns.back().directory + "/x", "par");
  };
  int64_t start = fake.clock.now;
  EXPECT_EQ(Receive(fake), kDszLineClosed);
  // rz would run for ever and the line closes after 300 ms, so a difference of exactly 300 means
  // that nothing more was waited for once the caller was gone.
  EXPECT_EQ(fake.clock.now - start, 300);
  EXPECT_EQ(fake.programs.childEnded, 1);
  EXPECT_EQ(LeftInGame(fake.files), std::vector<std::string>{});
  EXPECT_EQ(fake.thisProcess.errorOutput,
            "dsz: the caller's connection closed: the transfer was stopped\n");
}

TEST(ReceiveTurnFile, DirectoriesOfEarlierUploadsGoUnlessHeld) {
  FakeServices fake;
  fake.files.AddFile("/game/PLAYER3.TRN.upload-old/part", "half");
  fake.files.AddFile("/game/PLAYER7.TRN.upload-old/part", "another player's half");
  std::string held;
  FileHandle hold = kNoFile;
  // Plays a second adapter still receiving the same turn file. The handle stays open through the
  // test, which is the only thing that sets this directory apart from the abandoned upload-old
  // one.
  ASSERT_EQ(fake.files.CreatePrivateDirectory("/game/PLAYER3.TRN.upload-", &held, &hold),
            kNoError);
  fake.programs.onPath["rz"] = "/usr/bin/rz";
  fake.programs.childRunsForMs = 10;
  // The result is not looked at: rz leaves no file here, and only the clearing away counts.
  // PLAYER7's directory stays because it belongs to another turn file.
  Receive(fake);
  EXPECT_EQ(LeftInGame(fake.files), (std::vector<std::string>{"/game/PLAYER7.TRN.upload-old/part",
                                                               held + "/"}));
}

TEST(ReceiveTurnFile, TheKeptFileGetsPlainPermissionsAndTheTimeItArrived) {
  FakeServices fake;
  fake.files.directories.insert("/game");
  fake.programs.onPath["rz"] = "/usr/bin/rz";
  fake.programs.childRunsForMs = 10;
  fake.programs.duringRun = [&] {
    fake.files.AddFile(fake.programs.deviceRuns.back().directory + "/x", "moves");
  };
  ASSERT_EQ(Receive(fake), 0);
  std::string received = fake.programs.deviceRuns[0].directory + "/x";
  // The order matters as much as the entries: permissions and time are set while the file is still
  // in the private directory, so the game cannot see it under its final name with the sender's
  // values.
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
    FakeServices fake;  // no game directory
    fake.programs.onPath["rz"] = "/usr/bin/rz";
    EXPECT_EQ(Receive(fake), 1);
    // Without a private directory rz must not start at all, since it would write the caller's file
    // into some other directory.
    EXPECT_TRUE(fake.programs.deviceRuns.empty());
    EXPECT_EQ(fake.thisProcess.errorOutput,
              "dsz: cannot make a directory beside /game/PLAYER3.TRN (File not found)\n");
  }
  {
    FakeServices fake;
    fake.files.directories.insert("/game");
    EXPECT_EQ(Receive(fake), 1);
    EXPECT_TRUE(fake.programs.deviceRuns.empty());
    EXPECT_EQ(fake.thisProcess.errorOutput,
              "dsz: rz was not found on PATH (it comes with lrzsz)\n");
  }
}

TEST(SendResultFile, SendsTheFileInBinaryOrTellsItIsMissing) {
  {
    FakeServices fake;
    fake.programs.onPath["sz"] = "/usr/bin/sz";
    fake.files.AddFile("/game/player3.rst", "results");
    fake.programs.childRunsForMs = 1000;
    // The success line takes its name from the host path, so it says player3.rst although the door
    // wrote PLAYER3.RST. The 7 bytes of "results" in 1000 ms give 7 B/s.
    EXPECT_EQ(Send(fake, "C:\\GAME\\PLAYER3.RST", "/game/player3.rst"), 0);
    ASSERT_EQ(fake.programs.deviceRuns.size(), 1u);
    // FakeLine leaves escapeControls false, so no escaping option may appear among the arguments.
    EXPECT_EQ(fake.programs.deviceRuns[0].arguments,
              (std::vector<std::string>{"/usr/bin/sz", "--binary", "--try-8k",
                                        "/game/player3.rst"}));
    EXPECT_EQ(fake.programs.deviceRuns[0].device, "/dev/ttyS1");
    EXPECT_EQ(fake.thisProcess.errorOutput, "dsz: sent player3.rst, 7 bytes in 1.0 s (7 B/s)\n");
  }
  {
    FakeServices fake;
    fake.programs.onPath["sz"] = "/usr/bin/sz";
    fake.files.directories.insert("/game");
    EXPECT_EQ(Send(fake, "C:\\GAME\\PLAYER3.RST", "/game/PLAYER3.RST"), 1);
    EXPECT_TRUE(fake.programs.deviceRuns.empty());
    EXPECT_EQ(fake.thisProcess.errorOutput,
              "dsz: no result file to send: C:\\GAME\\PLAYER3.RST (/game/PLAYER3.RST) does not "
              "exist\n");
  }
}

TEST(SendResultFile, AFileTheCallersProgramSkippedWasNotSent) {
  FakeServices fake;
  fake.programs.onPath["sz"] = "/usr/bin/sz";
  fake.files.AddFile("/game/player3.rst", "results");
  // The caller sends nothing in this test, so sz's message is the only sign of the skip. That line
  // is passed on to standard error; "Transfer complete" is dropped, as it would contradict the
  // result.
  fake.programs.childMessages = "sz: skipped: player3.rst\n\r\nTransfer complete\n";
  EXPECT_EQ(Send(fake, "C:\\GAME\\PLAYER3.RST", "/game/player3.rst"), kDszSkipped);
  EXPECT_EQ(fake.thisProcess.errorOutput,
            "sz: skipped: player3.rst\n"
            "dsz: the caller's program skipped player3.rst: nothing was sent\n");
}

// The caller's program answers sz's offer with ZSKIP, and sz ends with 0 saying nothing.
TEST(SendResultFile, AZskipFromTheCallerIsASkip) {
  FakeServices fake;
  fake.programs.onPath["sz"] = "/usr/bin/sz";
  fake.files.AddFile("/game/player3.rst", "results");
  fake.programs.childRunsForMs = 300;
  // sz is silent, so the skip can be learned only from these bytes as the relay follows them. The
  // literal is split after \x18 because a hex escape takes in every hex digit that follows, and B
  // is one.
  fake.programs.callerSends = {{100, "**\x18" "B0500000000c5b4\r\x8a"s}};
  EXPECT_EQ(Send(fake, "C:\\GAME\\PLAYER3.RST", "/game/player3.rst"), kDszSkipped);
  EXPECT_EQ(fake.thisProcess.errorOutput,
            "dsz: the caller's program skipped player3.rst: nothing was sent\n");
}

// The caller's abort ends sz at once, whether sz would have gone on for a minute or ends with
// 0 as it reads it, and what sz says meanwhile is not passed on.
TEST(SendResultFile, TheCallersAbortIsACancelAtOnce) {
  for (int szExitCode : {-1, 0, 128}) {  // -1: sz goes on
    FakeServices fake;
    fake.programs.onPath["sz"] = "/usr/bin/sz";
    fake.files.AddFile("/game/player3.rst", "results");
    fake.programs.childSendsForMs = -1;
    fake.programs.childRunsForMs = 60000;
    fake.programs.callerSends = {{500, kAbort}};
    // In the first round the fake reads the abort and goes on, so the adapter has to stop it. In
    // the other two it ends by itself on the abort, with 0 or 128, and neither code may change the
    // result.
    if (szExitCode >= 0) {
      fake.programs.childEndsOnReading = kAbort;
      fake.programs.childExitCode = szExitCode;
    }
    fake.programs.childMessages = "Retry 0: Got ZCAN\n";
    int64_t start = fake.clock.now;
    EXPECT_EQ(Send(fake, "C:\\GAME\\PLAYER3.RST", "/game/player3.rst"), kDszCancelled)
        << szExitCode;
    // The abort comes at 500 ms and sz would run for 60000, so exactly 500 shows that the wait
    // ended on the abort itself.
    EXPECT_EQ(fake.clock.now - start, 500) << szExitCode;
    EXPECT_EQ(fake.thisProcess.errorOutput,
              "dsz: the caller cancelled the transfer: sz was stopped\n")
        << szExitCode;
  }
}

// A sender's session as rz sees it: a file offered and sent, its end, and the sender's ZFIN;
// rz's answers, its ZFIN last.
const std::string kSenderSession =
    "**\x18" "B00000000000000\r\x8a\x11"s +
    "*\x18" "C\x04\x00\x00\x00\x00\x01\x02\x03\x04" "x\x00" "5\x00\x18" "k\x01\x02\x03\x04\x11"s +
    "*\x18" "C\x0a\x00\x00\x00\x00\x01\x02\x03\x04" "moves\x18h\x01\x02\x03\x04"s +
    "*\x18" "C\x0b\x05\x00\x00\x00\x01\x02\x03\x04"s + "**\x18" "B0800000000022d\r\x8a"s;
const std::string kRzZrinit = "**\x18" "B0100000023be50\r\x8a\x11"s;
// When this has gone out and the sender's ZFIN has come in, the relay begins its half-second wait
// for the sender's "OO".
const std::string kRzZfin = "**\x18" "B0800000000022d\r\x8a"s;

// A sender's session that offers `fileInfo` (name, NUL, size and the rest) and sends "moves".
std::string SessionOffering(const std::string& fileInfo) {
  // fileInfo goes in as it is, so it must bring its own NULs, and its literals need the s suffix:
  // without it the string would end at the first NUL and lose the size. No ZFIN follows the data,
  // so no "OO" is added.
  return "*\x18" "C\x04\x00\x00\x00\x00\x01\x02\x03\x04"s + fileInfo +
         "\x18" "k\x01\x02\x03\x04\x11"s +
         "*\x18" "C\x0a\x00\x00\x00\x00\x01\x02\x03\x04" "moves\x18h\x01\x02\x03\x04"s;
}

// What the caller's ZFILE header announced decides too: a file ended short of the size it
// announced is not kept, and one name with a path in it is refused as such.
TEST(ReceiveTurnFile, WhatTheSenderAnnouncedIsHeldToTheFile) {
  struct Case {
    const char* name;
    // The first number after the name's NUL is the size. "5 0 100644" agrees with the five bytes
    // of "moves", "10" does not, and with nothing after the NUL there is no size to hold the file
    // to.
    std::string fileInfo;
    std::string rzSays;
    int result;
    std::string told;
  } cases[] = {
      {"SizeAsAnnounced", "x\x00" "5 0 100644\x00"s, "\rReceiving: x\n", kDszDone,
       "dsz: received PLAYER3.TRN, 5 bytes in 1.0 s (5 B/s)\n"},
      {"NoSizeAnnounced", "x\x00\x00"s, "\rReceiving: x\n", kDszDone,
       "dsz: received PLAYER3.TRN, 5 bytes in 1.0 s (5 B/s)\n"},
      {"EndedShort", "x\x00" "10\x00"s, "\rReceiving: x\n", kDszFailed,
       "dsz: the caller's program announced 10 bytes and sent 5; /game/PLAYER3.TRN was not "
       "written\n"},
      {"PathInTheName", "sub/x\x00" "5\x00"s,
       "\rReceiving: sub/x\nrz: cannot open sub/x: No such file or directory\nSkipped\r\n",
       kDszRefused,
       "rz: cannot open \"sub/x\": No such file or directory\nrz: Skipped\n"
       "dsz: the caller's file name had a path in it; the file was not kept\n"},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.files.directories.insert("/game");
    fake.files.AddFile(kTurnFile, "old");
    fake.programs.onPath["rz"] = "/usr/bin/rz";
    fake.programs.childRunsForMs = 1000;
    fake.programs.callerSends = {{100, SessionOffering(c.fileInfo)}};
    fake.programs.childMessages = c.rzSays;
    // rz cannot open a name whose directory does not exist, so the row with a path leaves no file
    // behind.
    bool keeps = c.fileInfo.find('/') == std::string::npos;
    fake.programs.duringRun = [&] {
      if (keeps) fake.files.AddFile(fake.programs.deviceRuns.back().directory + "/x", "moves");
    };
    EXPECT_EQ(Receive(fake), c.result) << c.name;
    EXPECT_EQ(fake.thisProcess.errorOutput, c.told) << c.name;
    // The old turn file has to survive both failures, which shows that it is replaced only after
    // the checks have passed.
    EXPECT_EQ(fake.files.files[kTurnFile], c.result == kDszDone ? "moves" : "old") << c.name;
  }
}

TEST(ReceiveTurnFile, RzGetsTheSendersLostOOHalfASecondAfterItsZfin) {
  struct Case {
    const char* name;
    std::vector<FakeChildPrograms::Timed> fromCaller;
    // OOLost: rz's ZFIN goes out at 200 ms and the "OO" is supplied 500 ms later, at 700. OOCame:
    // the caller's own arrives at 300 and ends the wait. -1 means that no "OO" comes, so rz runs
    // its full 30000 ms.
    int64_t rzEndsAfterMs;  // rz ends on its "OO"
    std::string rzRead;
  } cases[] = {
      {"OOLost", {{100, kSenderSession}}, 700, kSenderSession + "OO"},
      {"OOCame", {{100, kSenderSession}, {300, "OO"}}, 300, kSenderSession + "OO"},
      {"NoZfinFromTheSender", {{100, kSenderSession.substr(0, kSenderSession.size() - 18)}}, -1,
       kSenderSession.substr(0, kSenderSession.size() - 18)},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.files.directories.insert("/game");
    fake.programs.onPath["rz"] = "/usr/bin/rz";
    fake.programs.childRunsForMs = 30000;  // rz gives up waiting for "OO" by itself
    fake.programs.childEndsOnReading = "OO";
    fake.programs.programSends = {{0, kRzZrinit}, {200, kRzZfin}};
    fake.programs.callerSends = c.fromCaller;
    fake.programs.duringRun = [&] {
      fake.files.AddFile(fake.programs.deviceRuns.back().directory + "/x", "moves");
    };
    int64_t start = fake.clock.now;
    EXPECT_EQ(Receive(fake), kDszDone) << c.name;
    EXPECT_EQ(fake.clock.now - start, c.rzEndsAfterMs < 0 ? 30000 : c.rzEndsAfterMs) << c.name;
    // Compared in full, so in OOCame a second "OO" added after the caller's own would fail here.
    // In the last row, cutting 18 bytes leaves just the two asterisks of the sender's 20-byte
    // ZFIN, which must not count as one.
    EXPECT_EQ(fake.programs.toProgram, c.rzRead) << c.name;
    // The supplied "OO" is meant for rz alone; the caller must get rz's two headers and nothing
    // else.
    EXPECT_EQ(fake.programs.toCaller, kRzZrinit + kRzZfin) << c.name;
    EXPECT_EQ(fake.files.files[kTurnFile], "moves") << c.name;
  }
}

}  // namespace
}  // namespace tarvolin

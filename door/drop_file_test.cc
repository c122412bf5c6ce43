/*
 * Runs the drop file functions against fake services, with files built in the tests or taken from
 * a fixture. Most inputs come from DropLines and Joined, where a value such as "L11" tells which
 * source line ended up in a field. ErrorFor reads one such file and returns the error number,
 * checking on the way that no file stays open. The table tests print the case's name or path on
 * failure, so a failing row can be found.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_services.h"
#include "tests/fixture_bytes.h"
#include "tests/outcome.h"

namespace tarvolin {
namespace {

// The DOS path and the host path below name the same file: tests add it under the host path and
// read it through the DOS path.
constexpr char kDropPath[] = "C:\\BBS\\CHAIN.TXT";
constexpr char kHostPath[] = "/BBS/CHAIN.TXT";

// Lines 1 to `count` of a drop file: line N holds "L<N>".
std::vector<std::string> DropLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("L" + std::to_string(n));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// The error ReadDropFile raises for `bytes`, or kNoError.
ErrorNumber ErrorFor(const std::string& bytes) {
  // Each call has its own services, so neither a file nor an open handle carries over from one
  // case to the next.
  FakeServices fake;
  fake.files.AddFile(kHostPath, bytes);
  ErrorNumber error = ErrorNumberOf([&] { ReadDropFile(fake.files, fake.environment, kDropPath); });
  EXPECT_EQ(fake.files.OpenCount(), 0) << "closed after the reading, failed or not";
  return error;
}

TEST(DropFile, KeepsTheEightLinesExactlyAsRead) {
  FakeServices fake;
  std::vector<std::string> lines = DropLines(40);
  // The blanks, the tab, the quotes and the comma in these values would show any trimming or
  // splitting of a line.
  lines[0] = "40 ";
  lines[13] = " 1";
  lines[15] = "    1234.00 ";
  lines[19] = "9600";
  lines[20] = "2";
  lines[21] = "The \"Best\", BBS";
  lines[22] = "Sam\tSysop";
  lines[30] = "19200";
  fake.files.AddFile(kHostPath, Joined(lines, "\r\n"));
  DropInfo info = ReadDropFile(fake.files, fake.environment, kDropPath);
  EXPECT_EQ(info.userNumber, "40 ");
  EXPECT_EQ(info.ansiFlag, " 1");
  EXPECT_EQ(info.secondsLeft, "    1234.00 ");
  EXPECT_EQ(info.modemSpeed, "9600");
  EXPECT_EQ(info.comPort, "2");
  EXPECT_EQ(info.bbsName, "The \"Best\", BBS");
  EXPECT_EQ(info.sysopName, "Sam\tSysop");
  EXPECT_EQ(info.portSpeed, "19200");
  EXPECT_EQ(fake.files.OpenCount(), 0);
}

TEST(DropFile, LineEndsAndEndsOfData) {
  struct Case {
    const char* name;
    std::string bytes;
    ErrorNumber error;
  } cases[] = {
      {"ThirtyTwoLines", Joined(DropLines(32), "\r\n"), kNoError},
      {"LastLineWithoutLineEnd", Joined(DropLines(31), "\r\n") + "L32", kNoError},
      {"EmptyLastLineBeforeTheMark", Joined(DropLines(31), "\r\n") + "\r\x1A", kNoError},
      {"CrOnlyLineEnds", Joined(DropLines(32), "\r"), kNoError},
      {"ThirtyOneLines", Joined(DropLines(31), "\r\n"), kInputPastEndOfFile},
      {"LineFeedOnlyLineEnds", Joined(DropLines(32), "\n"), kNoError},
      {"ThirtyOneLineFeedLines", Joined(DropLines(31), "\n"), kInputPastEndOfFile},
      {"EndOfFileMarkBeforeLine32", Joined(DropLines(31), "\r\n") + "\x1A" "L32\r\n",
       kInputPastEndOfFile},
      {"CrCrLfShiftsTheLines", Joined(DropLines(31), "\r\r\n"), kNoError},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorFor(c.bytes), c.error) << c.name;
}

TEST(DropFile, CrCrLfPutsAnEmptyLineBetween) {
  FakeServices fake;
  fake.files.AddFile(kHostPath, Joined(DropLines(32), "\r\r\n"));
  DropInfo info = ReadDropFile(fake.files, fake.environment, kDropPath);
  EXPECT_EQ(info.userNumber, "L1");
  EXPECT_EQ(info.ansiFlag, "");  // line 14 is the empty line after L7
  EXPECT_EQ(info.comPort, "L11");
  EXPECT_EQ(info.portSpeed, "L16");
}

TEST(DropFile, OpenErrors) {
  FakeServices fake;
  struct Case {
    const char* path;
    ErrorNumber error;
  } cases[] = {{"", kBadFileNameOrNumber},
               {"C:\\BBS\\NONE.TXT", kFileNotFound},
               {"C:\\NOWHERE\\CHAIN.TXT", kPathNotFound}};
  // This file also makes the directory /BBS exist, so NONE.TXT is reported as a missing file and
  // only NOWHERE as a missing directory.
  fake.files.AddFile(kHostPath, Joined(DropLines(32), "\r\n"));
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { ReadDropFile(fake.files, fake.environment, c.path); }), c.error)
        << c.path;
  }
}

TEST(DropFile, TheKindIsChosenByTheFileNameInAnyLetterCase) {
  using enum DropFileKind;
  // The whole last component has to match: a directory called DOOR32.SYS, a longer ending or a
  // prefix leaves the file a CHAIN.TXT, as does an empty path.
  struct Case {
    const char* path;
    DropFileKind kind;
  } cases[] = {{"C:\\BBS\\DOOR32.SYS", kDoor32Sys},    {"/srv/bbs/node1/door32.sys", kDoor32Sys},
               {"Door32.Sys", kDoor32Sys},             {"D:DOOR32.SYS", kDoor32Sys},
               {"C:\\BBS/NODE1\\door32.SYS", kDoor32Sys}, {"C:\\BBS\\DOOR.SYS", kDoorSys},
               {"/srv/bbs/node1/door.sys", kDoorSys},  {"D:Door.Sys", kDoorSys},
               {"C:\\BBS\\CHAIN.TXT", kChainTxt},      {"/srv/wwiv/chain.txt", kChainTxt},
               {"C:\\DOOR32.SYS\\CHAIN.TXT", kChainTxt}, {"C:\\BBS\\DOOR32.SYS.OLD", kChainTxt},
               {"C:\\BBS\\XDOOR32.SYS", kChainTxt},    {"C:\\BBS\\MYDOOR.SYS", kChainTxt},
               {"", kChainTxt}};
  for (const Case& c : cases) EXPECT_EQ(KindOfDropFile(c.path), c.kind) << c.path;

  FakeServices fake;
  fake.files.AddFile("/BBS/door32.sys", "2\n5\n38400\nSome BBS\n40\nAnn\nAnn\n10\n45\n1\n3\n");
  std::vector<std::string> doorSys = DropLines(52);
  doorSys[0] = "COM1:";
  doorSys[25] = "41";
  fake.files.AddFile("/BBS/Door.Sys", Joined(doorSys, "\r\n"));
  EXPECT_EQ(ReadDropFile(fake.files, fake.environment, "C:\\BBS\\DOOR32.SYS").userNumber, "40");
  EXPECT_EQ(ReadDropFile(fake.files, fake.environment, "C:\\BBS\\DOOR.SYS").userNumber, "41");
}

TEST(DropFile, WhatIsWrongIsToldInTheTermsOfTheKind) {
  struct Case {
    const char* path;
    ErrorNumber error;
    const char* problem;
  } cases[] = {
      {"C:\\BBS\\CHAIN.TXT", kInputPastEndOfFile, "ends before line 32 (a CHAIN.TXT has 32 lines)"},
      {"/bbs/door32.sys", kInputPastEndOfFile, "ends before line 11 (a DOOR32.SYS has 11 lines)"},
      {"/bbs/door.sys", kInputPastEndOfFile, "ends before line 26 (a DOOR.SYS has at least 26 lines)"},
      {"/bbs/door32.sys", kTypeMismatch, "has no comm type 0, 1 or 2 in line 1"},
      {"/bbs/door.sys", kTypeMismatch, "names no port COM0: to COM8: in line 1"},
      {"/bbs/door.sys", kFileNotFound, "cannot be read: File not found"},
      {"C:\\BBS\\CHAIN.TXT", kPathNotFound, "cannot be read: Path not found"},
  };
  // No file is needed, since the wording depends on the path's name and the error number alone.
  for (const Case& c : cases) EXPECT_EQ(DropFileProblem(c.path, c.error), c.problem) << c.path;
}

// WWIV 5 on Linux: chain.txt in lower case, LF line ends but for line 20's CR LF, 38400 for
// both speeds.
TEST(DropFile, TheChainTxtWwiv5Writes) {
  FakeServices fake;
  // Stored in lower case and opened below as CHAIN.TXT, so the lookup must also succeed when the
  // letter case differs.
  fake.files.AddFile("/srv/wwiv/chain.txt", FixtureBytes("wwiv5/chain.txt"));
  DropInfo info = ReadDropFile(fake.files, fake.environment, "/srv/wwiv/CHAIN.TXT");
  EXPECT_EQ(info.userNumber, "40");
  EXPECT_EQ(info.ansiFlag, "1");
  EXPECT_EQ(info.secondsLeft, "    3540.00");
  EXPECT_EQ(info.modemSpeed, "38400");
  EXPECT_EQ(info.comPort, "1");
  EXPECT_EQ(info.bbsName, "Night Harbour");
  EXPECT_EQ(info.sysopName, "Sam");
  EXPECT_EQ(info.portSpeed, "38400");
}

}  // namespace
}  // namespace tarvolin

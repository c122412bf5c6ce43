/*
 * Tests the DOOR.SYS reader through ReadDropFile, so the choice of reader by file name is covered
 * along with the parsing. Two fixtures check whole files; the other tests build theirs with
 * DoorSysBytes and change only the lines they are about. Read also checks that the file is closed,
 * and the failing cases do so themselves because they expect an error.
 */
#include "door/door_sys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "door/drop_file.h"
#include "platform/fake/fake_services.h"
#include "tests/fixture_bytes.h"
#include "tests/outcome.h"

namespace tarvolin {
namespace {

// The DOS path is in capitals and the host file in small letters, so these tests also need the
// file to be found regardless of case.
constexpr char kDropPath[] = "C:\\BBS\\DOOR.SYS";
constexpr char kHostPath[] = "/BBS/door.sys";

// A DOOR.SYS of `count` lines ended by `lineEnd`: line N holds "L<N>" but for `changes`.
std::string DoorSysBytes(const std::map<int, std::string>& changes, int count = 52,
                         const std::string& lineEnd = "\r\n") {
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    auto changed = changes.find(n);
    bytes += (changed != changes.end() ? changed->second : "L" + std::to_string(n)) + lineEnd;
  }
  return bytes;
}

DropInfo Read(FakeServices& fake, const std::string& bytes) {
  fake.files.AddFile(kHostPath, bytes);
  DropInfo info = ReadDropFile(fake.files, fake.environment, kDropPath);
  EXPECT_EQ(fake.files.OpenCount(), 0);
  return info;
}

// The two forms as BBS packages write them: 52 lines with CR LF, COM0:, 115200 and
// MM-DD-YYYY dates; 31 lines with LF, COM1:, 38400 and MM/DD/YY dates.
TEST(DoorSys, BothFormsAsWritersLayThemOut) {
  struct Case {
    const char* fixture;
    const char* comPort;
    const char* callerPort;
    const char* speed;
    const char* node;
    const char* secondsLeft;
    const char* minutesLeft;
    const char* ansiFlag;
    const char* sysop;
  } cases[] = {
      {"52-lines-com0.sys", "1", "stdio", "115200", "2", "3540", "59", "1", "Sam"},
      {"31-lines-com1.sys", "1", "", "38400", "1", "1800", "30", "0", "The SysOp"},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    DropInfo info = Read(fake, FixtureBytes(std::string("doorsys/") + c.fixture));
    EXPECT_EQ(info.comPort, c.comPort) << c.fixture;
    EXPECT_EQ(info.callerPort, c.callerPort) << c.fixture;
    EXPECT_EQ(info.modemSpeed, c.speed) << c.fixture;
    EXPECT_EQ(info.portSpeed, c.speed) << c.fixture;
    EXPECT_EQ(info.node, c.node) << c.fixture;
    EXPECT_EQ(info.secondsLeft, c.secondsLeft) << c.fixture;
    EXPECT_EQ(info.minutesLeft, c.minutesLeft) << c.fixture;
    EXPECT_EQ(info.ansiFlag, c.ansiFlag) << c.fixture;
    EXPECT_EQ(info.userNumber, "40") << c.fixture;
    EXPECT_EQ(info.sysopName, c.sysop) << c.fixture;
    EXPECT_EQ(info.bbsName, "this BBS") << c.fixture;
  }
}

TEST(DoorSys, ThePortLine) {
  // "COM8:" with two blanks after it passes the five-character check because trailing blanks are
  // cut before the port is examined.
  struct Case {
    const char* line;
    const char* comPort;
    const char* callerPort;
  } cases[] = {{"COM0:", "1", "stdio"}, {"COM1:", "1", ""}, {"com2:", "2", ""},
               {"COM8:  ", "8", ""},    {"COM3:", "3", ""}};
  for (const Case& c : cases) {
    FakeServices fake;
    DropInfo info = Read(fake, DoorSysBytes({{1, c.line}}));
    EXPECT_EQ(info.comPort, c.comPort) << c.line;
    EXPECT_EQ(info.callerPort, c.callerPort) << c.line;
  }
}

TEST(DoorSys, GrIsAnsiAndNothingElse) {
  // "GR " matches once its trailing blank is cut, while the blank inside "G R" stays and makes it
  // a different value.
  struct Case {
    const char* line;
    const char* ansiFlag;
  } cases[] = {{"GR", "1"}, {"gr", "1"}, {"GR ", "1"}, {"NG", "0"}, {"7E", "0"}, {"", "0"},
               {"G R", "0"}};
  for (const Case& c : cases) {
    FakeServices fake;
    EXPECT_EQ(Read(fake, DoorSysBytes({{1, "COM1:"}, {20, c.line}})).ansiFlag, c.ansiFlag)
        << c.line;
  }
}

TEST(DoorSys, TheGreetingsNames) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    int lines;
    const char* line35;
    const char* sysop;
    const char* bbs;
  } cases[] = {
      {"FromLine35", {}, 52, "Sam", "Sam", "this BBS"},
      {"Line35Empty", {}, 52, "", "The SysOp", "this BBS"},
      {"ThirtyOneLines", {}, 31, "", "The SysOp", "this BBS"},
      {"Set", {{"TARVOLIN_SYSOP_NAME", "Kim"}, {"TARVOLIN_BBS_NAME", "The BBS"}}, 52, "Sam",
       "Kim", "The BBS"},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.environment.variables = c.variables;
    DropInfo info = Read(fake, DoorSysBytes({{1, "COM1:"}, {35, c.line35}}, c.lines));
    EXPECT_EQ(info.sysopName, c.sysop) << c.name;
    EXPECT_EQ(info.bbsName, c.bbs) << c.name;
  }
}

TEST(DoorSys, AShortOrMalformedFileRaisesAndIsClosed) {
  struct Case {
    const char* name;
    std::string bytes;
    ErrorNumber error;
  } cases[] = {
      {"TwentySixLines", DoorSysBytes({{1, "COM1:"}}, 26), kNoError},
      {"LinesAfterThe52nd", DoorSysBytes({{1, "COM1:"}}, 60, "\n"), kNoError},
      {"Empty", "", kInputPastEndOfFile},
      {"TwentyFiveLines", DoorSysBytes({{1, "COM1:"}}, 25), kInputPastEndOfFile},
      {"EndOfFileMarkBeforeLine26", DoorSysBytes({{1, "COM1:"}, {26, "\x1A"}}),
       kInputPastEndOfFile},
      {"NoColon", DoorSysBytes({{1, "COM1"}}), kTypeMismatch},
      {"TwoDigits", DoorSysBytes({{1, "COM10:"}}), kTypeMismatch},
      {"NoDigit", DoorSysBytes({{1, "COM:"}}), kTypeMismatch},
      {"BlankBefore", DoorSysBytes({{1, " COM1:"}}), kTypeMismatch},
      {"ChainTxtInstead", DoorSysBytes({{1, "40"}}, 32), kTypeMismatch},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.files.AddFile(kHostPath, c.bytes);
    // The DropInfo is dropped, as only the error number matters here; kNoError means that the read
    // raised nothing.
    EXPECT_EQ(ErrorNumberOf([&] { ReadDropFile(fake.files, fake.environment, kDropPath); }),
              c.error)
        << c.name;
    EXPECT_EQ(fake.files.OpenCount(), 0) << c.name;
  }
}

}  // namespace
}  // namespace tarvolin

/*
 * Runs ReadDoor32Sys against a fake file system and environment. Door32Bytes builds a file from
 * eleven usual lines with chosen ones replaced; Read puts it on the fake disk, parses it and
 * checks that nothing stays open, and the tests compare fields of the DropInfo that comes back.
 * Malformed files go round Read, because they need the error number instead of a result. Every
 * case makes its own FakeServices, so no file or variable carries over to the next.
 */
#include "door/door32_sys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/fake/fake_services.h"
#include "tests/outcome.h"

namespace tarvolin {
namespace {

// One file under two names: the reader is given the DOS path, while the fake disk holds the host
// path, so each read also depends on the mapping from one to the other.
constexpr char kDropPath[] = "C:\\BBS\\DOOR32.SYS";
constexpr char kHostPath[] = "/BBS/DOOR32.SYS";

// A DOOR32.SYS as a BBS writes it for user 40 on a telnet connection on descriptor 5, with
// `changes` (line number -> value), `count` lines each ended by `lineEnd`.
std::string Door32Bytes(const std::map<int, std::string>& changes = {},
                        const std::string& lineEnd = "\r\n", int count = 11) {
  const std::map<int, std::string> usual = {
      {1, "2"},          {2, "5"},          {3, "38400"}, {4, "Some BBS 1.2"},
      {5, "40"},         {6, "Ann Caller"}, {7, "Ann"},   {8, "10"},
      {9, "45"},         {10, "1"},         {11, "3"},
  };
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    auto changed = changes.find(n);
    auto line = changed != changes.end() ? changed : usual.find(n);
    bytes += (line != usual.end() ? line->second : "line " + std::to_string(n)) + lineEnd;
  }
  return bytes;
}

DropInfo Read(FakeServices& fake, const std::string& bytes) {
  fake.files.AddFile(kHostPath, bytes);
  DropInfo info = ReadDoor32Sys(fake.files, fake.environment, kDropPath);
  // An error raised by the reader leaves before this check, which is why the malformed cases
  // repeat it themselves.
  EXPECT_EQ(fake.files.OpenCount(), 0);
  return info;
}

TEST(Door32Sys, ReadsItsLinesWhateverTheLineEndsAndTrailingBlanks) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CrLf", Door32Bytes()},
      {"LfOnly", Door32Bytes({}, "\n")},
      {"CrOnly", Door32Bytes({}, "\r")},
      {"TrailingBlanksTabsAndCrs", Door32Bytes({{1, "2 "}, {2, "5\t"}, {3, "38400  "},
                                                {4, "Some BBS 1.2 "}, {5, "40 \r"},
                                                {9, "45 "}, {10, "1 "}, {11, "3\t "}},
                                               "\n")},
      {"LinesAfterTheEleventh", Door32Bytes({}, "\n", 14)},
      {"LastLineWithoutLineEnd", Door32Bytes().substr(0, Door32Bytes().size() - 2)},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    DropInfo info = Read(fake, c.bytes);
    EXPECT_EQ(info.callerPort, "telnet:5") << c.name;
    EXPECT_EQ(info.comPort, "1") << c.name;
    EXPECT_EQ(info.portSpeed, "38400") << c.name;
    EXPECT_EQ(info.modemSpeed, "38400") << c.name;
    EXPECT_EQ(info.bbsName, "Some BBS 1.2") << c.name;
    // The format has no line for the SysOp's name, so with nothing in the environment the default
    // appears.
    EXPECT_EQ(info.sysopName, "The SysOp") << c.name;
    EXPECT_EQ(info.userNumber, "40") << c.name;
    EXPECT_EQ(info.minutesLeft, "45") << c.name;
    EXPECT_EQ(info.ansiFlag, "1") << c.name;
    EXPECT_EQ(info.node, "3") << c.name;
  }
}

TEST(Door32Sys, BlankLinesKeepTheirPlaces) {
  for (const char* lineEnd : {"\r\n", "\n"}) {
    FakeServices fake;
    DropInfo info = Read(fake, Door32Bytes({{4, ""}, {6, ""}, {7, ""}, {9, ""}}, lineEnd));
    EXPECT_EQ(info.bbsName, "") << "line 4 empty";
    EXPECT_EQ(info.userNumber, "40") << "line 5 still line 5";
    EXPECT_EQ(info.minutesLeft, "");
    EXPECT_EQ(info.node, "3");
  }
}

TEST(Door32Sys, TheCommTypeAndHandleNameThePort) {
  // Type 0 gives stdio whatever the handle is. For type 2 the handle is passed on as written, -1
  // and 0 included: the reader does not judge whether the descriptor can be used.
  struct Case {
    const char* commType;
    const char* handle;
    const char* port;
  } cases[] = {{"0", "0", "stdio"},       {"0", "-1", "stdio"},     {"1", "7", "fd:7"},
               {"2", "5", "telnet:5"},    {"2", "-1", "telnet:-1"}, {"2", "0", "telnet:0"}};
  for (const Case& c : cases) {
    FakeServices fake;
    DropInfo info = Read(fake, Door32Bytes({{1, c.commType}, {2, c.handle}}));
    EXPECT_EQ(info.callerPort, c.port) << c.commType << " " << c.handle;
    EXPECT_EQ(info.comPort, "1");
  }
}

// On the file's own connection, or one TARVOLIN_COM1 names, the baud rate is the port speed
// as written; on a device TARVOLIN_COM1 names, the table's speed not above it.
TEST(Door32Sys, TheBaudRateAsWrittenOnAConnectionATableSpeedOnADevice) {
  // On a device 14400 drops to 9600, the nearest table speed below it, while 0 and 50 have no
  // table speed below them and give 115200. Text that is empty, a word, negative or ten digits
  // long gives 115200 in every column. modemSpeed keeps a readable number as written, so 14400
  // stays 14400 even where the port runs at 9600.
  struct Case {
    const char* baud;
    const char* onConnection;
    const char* onDevice;
    const char* modemSpeed;
  } cases[] = {{"2400", "2400", "2400", "2400"},
               {"14400", "14400", "9600", "14400"},
               {"38400", "38400", "38400", "38400"},
               {"115200", "115200", "115200", "115200"},
               {"0", "0", "115200", "0"},
               {"50", "50", "115200", "50"},
               {"", "115200", "115200", "115200"},
               {"fast", "115200", "115200", "115200"},
               {"-300", "115200", "115200", "115200"},
               {"1234567890", "115200", "115200", "115200"}};
  for (const Case& c : cases) {
    for (const char* com1 : {"", "telnet:5", "/dev/ttyS0"}) {
      FakeServices fake;
      // The empty string in the list stands for an unset variable, so it is not stored; the file's
      // own telnet connection then decides.
      if (*com1 != '\0') fake.environment.variables["TARVOLIN_COM1"] = com1;
      DropInfo info = Read(fake, Door32Bytes({{3, c.baud}}));
      bool device = std::string(com1) == "/dev/ttyS0";
      EXPECT_EQ(info.portSpeed, device ? c.onDevice : c.onConnection) << c.baud << " " << com1;
      EXPECT_EQ(info.modemSpeed, c.modemSpeed) << c.baud << " " << com1;
    }
  }
}

TEST(Door32Sys, AnEmulationOfOneOrMoreIsAnsi) {
  // The line is compared as a number, not as text: "01" counts as 1 and "00" as 0. A negative
  // number, a word or an empty line gives "0" without raising an error.
  struct Case {
    const char* emulation;
    const char* ansiFlag;
  } cases[] = {{"0", "0"}, {"1", "1"}, {"2", "1"}, {"01", "1"}, {"00", "0"},
               {"", "0"},  {"-1", "0"}, {"ANSI", "0"}};
  for (const Case& c : cases) {
    FakeServices fake;
    EXPECT_EQ(Read(fake, Door32Bytes({{10, c.emulation}})).ansiFlag, c.ansiFlag) << c.emulation;
  }
}

TEST(Door32Sys, TheGreetingsNamesComeFromTheEnvironmentOrTheDefaults) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* sysop;
    const char* bbs;
  } cases[] = {
      {"Unset", {}, "The SysOp", "Some BBS 1.2"},
      {"Set", {{"TARVOLIN_SYSOP_NAME", "Sam"}, {"TARVOLIN_BBS_NAME", "The BBS"}}, "Sam",
       "The BBS"},
      {"SetEmpty", {{"TARVOLIN_SYSOP_NAME", ""}, {"TARVOLIN_BBS_NAME", ""}}, "", ""},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.environment.variables = c.variables;
    DropInfo info = Read(fake, Door32Bytes());
    EXPECT_EQ(info.sysopName, c.sysop) << c.name;
    EXPECT_EQ(info.bbsName, c.bbs) << c.name;
  }
}

TEST(Door32Sys, AMalformedFileRaisesAndIsClosed) {
  struct Case {
    const char* name;
    std::string bytes;
    ErrorNumber error;
  } cases[] = {
      {"Empty", "", kInputPastEndOfFile},
      {"TenLines", Door32Bytes({}, "\r\n", 10), kInputPastEndOfFile},
      {"TenLinesLfOnly", Door32Bytes({}, "\n", 10), kInputPastEndOfFile},
      {"EndOfFileMarkBeforeLine11",
       Door32Bytes({}, "\r\n", 10) + "\x1A" "3\r\n", kInputPastEndOfFile},
      {"UnknownCommType", Door32Bytes({{1, "3"}}), kTypeMismatch},
      {"EmptyCommType", Door32Bytes({{1, ""}}), kTypeMismatch},
      {"WordForCommType", Door32Bytes({{1, "telnet"}}), kTypeMismatch},
      {"ChainTxtInstead", Door32Bytes({{1, "40"}, {2, "Ann Caller"}}, "\r\n", 32), kTypeMismatch},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.files.AddFile(kHostPath, c.bytes);
    EXPECT_EQ(ErrorNumberOf([&] { ReadDoor32Sys(fake.files, fake.environment, kDropPath); }),
              c.error)
        << c.name;
    // Checked after the error has passed through, to show that the reader closes the file on
    // failure as well.
    EXPECT_EQ(fake.files.OpenCount(), 0) << c.name;
  }
}

}  // namespace
}  // namespace tarvolin

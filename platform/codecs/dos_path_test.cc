/*
 * Checks the three steps a DOS path can go through: the check of its characters, the mapping of
 * its text alone, and the mapping matched against existing names. The matched mapping runs as a
 * parameterized test over one table, with a fresh set of fakes for each row. The other two loop
 * over local lists or call the function directly, since they need no files. Failing paths must
 * give both the right error and an empty host path.
 */
#include "platform/codecs/dos_path.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_services.h"
#include "tests/case_name.h"

namespace tarvolin {
namespace {

struct PathCase {
  const char* name;
  std::string dosPath;
  std::string hostPath;  // empty when an error is expected
  ErrorNumber error;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class DosPaths : public testing::TestWithParam<PathCase> {};

TEST_P(DosPaths, MapToHostPaths) {
  FakeServices fake;
  fake.files.AddFile("/srv/bbs/chain.txt", "");
  fake.files.AddFile("/srv/game/player3.rst", "");
  fake.files.AddFile("/srv/game/Mixed.Trn", "");
  fake.files.AddFile("/work/TARVOLIN.CFG", "");
  fake.files.AddFile("/dosd/GAME/PLAYER1.RST", "");
  // Drive C has no variable here, so `C:` and a leading backslash both fall back to "/". E is set
  // but empty, which must count as a drive that does not exist.
  fake.environment.variables["TARVOLIN_DRIVE_D"] = "/dosd";
  fake.environment.variables["TARVOLIN_DRIVE_E"] = "";
  HostPath host = ResolveDosPath(GetParam().dosPath, fake.files, fake.environment);
  EXPECT_EQ(host.error, GetParam().error);
  EXPECT_EQ(host.path, GetParam().hostPath);
}

// C:\SRV\GAME\MIXED.TRN is first tried as /SRV/GAME/MIXED.TRN; that does not exist, so each
// component is matched in turn: srv, game, Mixed.Trn. For Q, what follows the colon decides the
// error: X.TXT gives 68, \X.TXT gives 76.
const PathCase kPathCases[] = {
    {"BareNameStaysRelative", "TARVOLIN.CFG", "TARVOLIN.CFG", kNoError},
    {"DriveCIsTheRootByDefault", "C:\\SRV\\BBS\\CHAIN.TXT", "/srv/bbs/chain.txt", kNoError},
    {"BackslashRootIsDriveC", "\\srv\\game\\PLAYER3.RST", "/srv/game/player3.rst", kNoError},
    {"ForwardSlashesSeparateToo", "C:/srv/GAME/player3.rst", "/srv/game/player3.rst", kNoError},
    {"PosixAbsolutePathUnchanged", "/srv/bbs/chain.txt", "/srv/bbs/chain.txt", kNoError},
    {"ExactNameWinsOverCase", "/srv/game/Mixed.Trn", "/srv/game/Mixed.Trn", kNoError},
    {"CaseIgnoredWhenNoExactMatch", "C:\\SRV\\GAME\\MIXED.TRN", "/srv/game/Mixed.Trn", kNoError},
    {"MissingLastComponentKeptAsWritten", "C:\\SRV\\GAME\\PLAYER9.TRN", "/srv/game/PLAYER9.TRN",
     kNoError},
    {"DriveFromTheEnvironment", "D:\\GAME\\PLAYER1.RST", "/dosd/GAME/PLAYER1.RST", kNoError},
    {"DriveLetterInLowerCase", "d:\\game\\player1.rst", "/dosd/GAME/PLAYER1.RST", kNoError},
    {"RelativePathOnADrive", "D:GAME\\PLAYER1.RST", "/dosd/GAME/PLAYER1.RST", kNoError},
    {"DoubledSeparatorsCollapse", "C:\\\\SRV\\\\BBS\\CHAIN.TXT", "/srv/bbs/chain.txt", kNoError},
    {"MissingDirectory", "C:\\SRV\\NONE\\X.TXT", "", kPathNotFound},
    {"FileUsedAsDirectory", "C:\\SRV\\BBS\\CHAIN.TXT\\X", "", kPathNotFound},
    {"RelativeOnUnsetDrive", "Q:X.TXT", "", kDeviceUnavailable},
    {"AbsoluteOnUnsetDrive", "Q:\\X.TXT", "", kPathNotFound},
    {"DriveSetEmptyDoesNotExist", "E:X.TXT", "", kDeviceUnavailable},
};

INSTANTIATE_TEST_SUITE_P(Cases, DosPaths, testing::ValuesIn(kPathCases), CaseName());

// The mapping as named touches no file system: components keep their letters, separators
// collapse, drives map as for ResolveDosPath.
TEST(HostPathAsNamed, MapsTheComponentsAsWritten) {
  FakeEnvironment environment;
  environment.variables["TARVOLIN_DRIVE_D"] = "/dosd";
  // `C:` leaves no components, so the drive's root alone is the result.
  const PathCase cases[] = {
      {"BareName", "TARVOLIN.CFG", "TARVOLIN.CFG", kNoError},
      {"DriveC", "C:\\SRV\\BBS\\CHAIN.TXT", "/SRV/BBS/CHAIN.TXT", kNoError},
      {"BackslashRoot", "\\srv\\\\game\\PLAYER3.RST", "/srv/game/PLAYER3.RST", kNoError},
      {"HostPath", "/srv/bbs/chain.txt", "/srv/bbs/chain.txt", kNoError},
      {"DriveFromTheEnvironment", "d:game/x", "/dosd/game/x", kNoError},
      {"DriveAlone", "C:", "/", kNoError},
      {"RelativeOnUnsetDrive", "Q:X.TXT", "", kDeviceUnavailable},
      {"AbsoluteOnUnsetDrive", "Q:\\X.TXT", "", kPathNotFound},
  };
  for (const PathCase& c : cases) {
    HostPath host = HostPathAsNamed(c.dosPath, environment);
    // One test runs all these cases, so the name is needed to tell which one failed.
    EXPECT_EQ(host.error, c.error) << c.name;
    EXPECT_EQ(host.path, c.hostPath) << c.name;
  }
}

TEST(CheckDosFileName, RejectsWhatTheSystemRejects) {
  EXPECT_EQ(CheckDosFileName(""), kBadFileNameOrNumber);
  EXPECT_EQ(CheckDosFileName("C:\\BBS\\CHAIN.TXT"), kNoError);
  EXPECT_EQ(CheckDosFileName("/srv/bbs/chain.txt"), kNoError);
  EXPECT_EQ(CheckDosFileName("PLAYER.RST"), kNoError);
  // "AB:" has its colon one place too late, "1:X" has it after a digit, and 1Fh is the highest
  // control byte below the space.
  for (const char* bad : {"A*", "A?", "A\"", "A+", "A,", "A;", "A<", "A=", "A>", "A[", "A]",
                          "A|", "AB:", "1:X", "A\x1F"}) {
    EXPECT_EQ(CheckDosFileName(bad), kBadFileName) << bad;
  }
}

}  // namespace
}  // namespace tarvolin

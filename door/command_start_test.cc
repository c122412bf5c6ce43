#include "door/command_start.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

using Arguments = std::vector<std::string>;

TEST(PlanCommand, WithComspecRunsTheInterpreterWithSlashCAndTheWholeText) {
  FakeServices fake;
  fake.environment.variables["COMSPEC"] = "/opt/dos/command";
  fake.programs.onPath["/opt/dos/command"] = "/opt/dos/command";
  CommandStart start =
      PlanCommand(fake.services(), "DSZ port 1 speed 2400 ha on rz C:\\GAME\\PLAYER3.TRN");
  EXPECT_TRUE(start.found);
  EXPECT_EQ(start.path, "/opt/dos/command");
  EXPECT_EQ(start.arguments, (Arguments{"/opt/dos/command", "/C",
                                        "DSZ port 1 speed 2400 ha on rz C:\\GAME\\PLAYER3.TRN"}));
}

TEST(PlanCommand, CommandComOnTheCurrentDriveIsTheInterpreterWithoutComspec) {
  FakeServices fake;
  fake.files.AddFile("/dosc/COMMAND.COM", "");
  fake.environment.variables["TARVOLIN_DRIVE_C"] = "/dosc";
  fake.programs.onPath["dsz"] = "/usr/bin/dsz";
  CommandStart start = PlanCommand(fake.services(), "DSZ port 1");
  EXPECT_EQ(start.arguments, (Arguments{"/dosc/COMMAND.COM", "/C", "DSZ port 1"}));
}

TEST(PlanCommand, WithoutAnInterpreterRunsTheFirstWordFromPathAsWrittenThenInLowerCase) {
  FakeServices fake;
  fake.programs.onPath["dsz"] = "/usr/local/bin/dsz";
  CommandStart start = PlanCommand(
      fake.services(), "DSZ port 2 speed 19200  ha on est 0 9600 sz C:\\GAME\\PLAYER3.RST");
  EXPECT_TRUE(start.found);
  EXPECT_EQ(start.path, "/usr/local/bin/dsz");
  EXPECT_EQ(start.arguments,
            (Arguments{"/usr/local/bin/dsz", "port", "2", "speed", "19200", "ha", "on", "est", "0",
                       "9600", "sz", "C:\\GAME\\PLAYER3.RST"}));
  fake.programs.onPath["DSZ"] = "/opt/DSZ";
  EXPECT_EQ(PlanCommand(fake.services(), "DSZ x").path, "/opt/DSZ")
      << "the name as written comes first";
}

TEST(PlanCommand, ShellCharactersReachTheProgramAsLiteralText) {
  FakeServices fake;
  fake.programs.onPath["dsz"] = "/usr/bin/dsz";
  CommandStart start = PlanCommand(fake.services(), "DSZ port 1;rm speed |x&y $(id) `id` >out");
  EXPECT_EQ(start.arguments, (Arguments{"/usr/bin/dsz", "port", "1;rm", "speed", "|x&y", "$(id)",
                                        "`id`", ">out"}));
}

TEST(PlanCommand, AWordInDoubleQuotesKeepsItsBlanksWithoutTheQuotes) {
  FakeServices fake;
  fake.programs.onPath["dsz"] = "/usr/bin/dsz";
  EXPECT_EQ(
      PlanCommand(fake.services(), "DSZ rz \"C:\\MY  GAME\\PLAYER3.TRN\" x\"$(id) y\"").arguments,
      (Arguments{"/usr/bin/dsz", "rz", "C:\\MY  GAME\\PLAYER3.TRN", "x$(id) y"}));
  EXPECT_EQ(PlanCommand(fake.services(), "DSZ \"\" \"a b").arguments,
            (Arguments{"/usr/bin/dsz", "", "a b"}))
      << "an empty word; a quote left open runs to the end";
}

TEST(PlanCommand, NoSuchProgramIsNotFound) {
  FakeServices fake;
  EXPECT_FALSE(PlanCommand(fake.services(), "DSZ port 1").found);
  EXPECT_FALSE(PlanCommand(fake.services(), "").found);
}

}  // namespace
}  // namespace tarvolin

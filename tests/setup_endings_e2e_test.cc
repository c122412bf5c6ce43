// The set-up program's early endings, run for real: a break at a question, a TARVOLIN.CFG
// that may not be written, and a redirected standard input that runs out. None of them may
// touch the TARVOLIN.CFG that was there before, or leave a file behind.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/setup_session.h"

namespace tarvolin::testing {
namespace {

const std::string kOld = "C:\\OLD\\CHAIN.TXT\r\nC:\\OLD\\\r\n40\r\n7\r\n";
const std::string kAddress = "[0-9A-F]{4}:[0-9A-F]{4}";

TEST(SetupEndings, BreakAtThePlayerCountKeepsTheOldFile) {
  TemporaryDirectory node;
  node.Write("TARVOLIN.CFG", kOld);
  ChildOptions options;
  options.directory = node.Path();
  SetupSession setup(options);
  ASSERT_TRUE(AnswerHeaderQuestions(setup));
  setup.Type("12");
  ASSERT_TRUE(setup.WaitForRow(5, "How many players will be in the game? 12"));
  setup.Type("\x03");  // Ctrl+C
  ASSERT_TRUE(setup.WaitForRow(6, "Hit any key to return to system")) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(5), "How many players will be in the game? 12*Break*");
  EXPECT_TRUE(setup.Running()) << "waits for a key";
  EXPECT_EQ(setup.PressKeyUntilExit(), 0);
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), kOld);
  EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
}

TEST(SetupEndings, EndingSignalsAtAQuestionKeepTheOldFileAndLeaveNoNewOne) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TemporaryDirectory node;
    node.Write("TARVOLIN.CFG", kOld);
    ChildOptions options;
    options.directory = node.Path();
    SetupSession setup(options);
    ASSERT_TRUE(setup.WaitForQuestion("What is the full path to your drop file", 2));
    setup.Type("C:\\BBS\\CHAIN.TXT\r");
    ASSERT_TRUE(setup.WaitForQuestion("What is the full path to your Kestrion directory", 4));
    setup.Signal(signal);
    EXPECT_EQ(setup.WaitForExit(), 0) << signal;
    EXPECT_EQ(node.Read("TARVOLIN.CFG"), kOld) << signal;
    EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"}) << signal;
  }
}

TEST(SetupEndings, ConfigurationThatMayNotBeWrittenFailsAtTheStart) {
  struct Case {
    const char* name;
    bool fileThere;
    std::filesystem::perms fileMode;
    std::filesystem::perms directoryMode;
  } cases[] = {
      {"read-only file", true, std::filesystem::perms(0444), std::filesystem::perms(0777)},
      {"directory that may not be written", false, {}, std::filesystem::perms(0555)},
      {"writable file in a directory that may not be written", true,
       std::filesystem::perms(0666), std::filesystem::perms(0555)},
  };
  ChildOptions asUser;
  TemporaryDirectory bin;  // a copy of the program that the user can surely run
  std::string program = bin.Path() + "/tarvoset";
  std::filesystem::copy_file(BuiltProgram("tarvoset"), program);
  std::filesystem::permissions(bin.Path(), std::filesystem::perms(0755));
  if (geteuid() == 0) {
    // Root may write anything: run the program as an unprivileged user.
    struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user \"nobody\" to run the program as";
    asUser.userId = static_cast<int>(nobody->pw_uid);
    asUser.groupId = static_cast<int>(nobody->pw_gid);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory node;
    if (c.fileThere) {
      node.Write("TARVOLIN.CFG", kOld);
      std::filesystem::permissions(node.Path() + "/TARVOLIN.CFG", c.fileMode);
    }
    std::filesystem::permissions(node.Path(), c.directoryMode);
    ChildOptions options = asUser;
    options.directory = node.Path();
    SetupSession setup(options, program);
    ASSERT_TRUE(setup.WaitForRow(3, "Hit any key to return to system")) << setup.Output();
    EXPECT_EQ(setup.Screen().Row(0), "");
    EXPECT_TRUE(std::regex_match(setup.Screen().Row(1),
                                 std::regex("Path/File access error in module TARVOSET at "
                                            "address " + kAddress)))
        << setup.Screen().Row(1);
    EXPECT_EQ(setup.Screen().Row(2), "");
    EXPECT_EQ(setup.Output().find("ONLY WWIVs"), std::string::npos) << "no question asked";
    EXPECT_EQ(setup.PressKeyUntilExit(), 0);
    if (c.fileThere) {
      EXPECT_EQ(node.Read("TARVOLIN.CFG"), kOld);
      EXPECT_EQ(std::filesystem::status(node.Path() + "/TARVOLIN.CFG").permissions(), c.fileMode);
    }
    EXPECT_EQ(NamesIn(node.Path()),
              c.fileThere ? std::vector<std::string>{"TARVOLIN.CFG"} : std::vector<std::string>{});
  }
}

TEST(SetupEndings, AClosedStandardInputIsAnInputAtItsEnd) {
  TemporaryDirectory node;
  TemporaryDirectory console;
  node.Write("TARVOLIN.CFG", kOld);
  ChildOptions options;
  options.directory = node.Path();
  options.outputFile = console.Path() + "/out";
  options.closed = {0};
  ChildProcess setup({BuiltProgram("tarvoset")}, options);
  EXPECT_EQ(setup.Wait(5000), 0);
  std::string out = console.Read("out");
  EXPECT_TRUE(std::regex_search(
      out, std::regex("What is the full path to your drop file\\? \r\nInput past end of file in "
                      "module TARVOSET at address " + kAddress + "\r\n$")))
      << out;
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), kOld);
  EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
}

TEST(SetupEndings, AConsoleNobodyReadsIsWrittenAsIfRead) {
  TemporaryDirectory node;
  TemporaryDirectory console;
  BrokenPipe output;
  ChildOptions options;
  options.directory = node.Path();
  options.inputFile = console.Write("in", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\r\n1\r\n40\r\n7\r\n");
  options.outputFd = output.WriteFd();
  ChildProcess setup({BuiltProgram("tarvoset")}, options);
  EXPECT_EQ(setup.Wait(5000), 0);
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n40\r\n7\r\n");
}

TEST(SetupEndings, RedirectedStandardInputIsReadToItsEnd) {
  struct Case {
    const char* name;
    std::string input;
    std::string config;  // TARVOLIN.CFG afterwards
    bool report;         // ends with the report of error 62
  } cases[] = {
      {"answers for the whole dialogue", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\r\n1\r\n40\r\n7\r\n",
       "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n40\r\n7\r\n", false},
      {"ends at the player count", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\r\n", kOld, true},
      {"ends inside an answer", "C:\\BBS\\CHA", kOld, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory node;
    TemporaryDirectory console;
    node.Write("TARVOLIN.CFG", kOld);
    ChildOptions options;
    options.directory = node.Path();
    options.inputFile = console.Write("in", c.input);
    options.outputFile = console.Path() + "/out";
    ChildProcess setup({BuiltProgram("tarvoset")}, options);
    EXPECT_EQ(setup.Wait(5000), 0);
    std::string out = console.Read("out");
    std::smatch report;
    bool reported = std::regex_search(
        out, report,
        std::regex("\r\nInput past end of file in module TARVOSET at address " + kAddress +
                   "\r\n$"));
    EXPECT_EQ(reported, c.report) << out;
    EXPECT_EQ(out.find("Hit any key"), std::string::npos) << "no key pause when redirected";
    EXPECT_EQ(node.Read("TARVOLIN.CFG"), c.config);
    EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
  }
}

}  // namespace
}  // namespace tarvolin::testing

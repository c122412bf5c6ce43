// The set-up program's early endings, run for real: a break at a question, a TARVOLIN.CFG
// that may not be written, and a redirected standard input that runs out. None of them may
// touch the TARVOLIN.CFG that was there before, or leave a file behind.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/setup_session.h"

namespace tarvolin::testing {
namespace {

// Paths that no test gives as an answer, so a file that was replaced by mistake shows.
const std::string kOld = "C:\\OLD\\CHAIN.TXT\r\nC:\\OLD\\\r\n40\r\n7\r\n";
// A pattern for the segment:offset of an error report, so that the tests do not depend on the
// address itself.
const std::string kAddress = "[0-9A-F]{4}:[0-9A-F]{4}";

TEST(SetupEndings, BreakAtThePlayerCountKeepsTheOldFile) {
  TemporaryDirectory node;
  node.Write("TARVOLIN.CFG", kOld);
  ChildOptions options;
  options.directory = node.Path();
  SetupSession setup(options);
  ASSERT_TRUE(AnswerHeaderQuestions(setup));
  // No CR follows, so the break comes while the answer is still being typed; the digits stay on
  // the row, with *Break* right after them.
  setup.Type("12");
  ASSERT_TRUE(setup.WaitForRow(5, "How many players will be in the game? 12"));
  setup.Type("\x03");  // Ctrl+C
  ASSERT_TRUE(setup.WaitForRow(6, "Hit any key to return to system")) << setup.Output();
  EXPECT_EQ(setup.Screen().Row(5), "How many players will be in the game? 12*Break*");
  EXPECT_TRUE(setup.Running()) << "waits for a key";
  EXPECT_EQ(setup.PressKeyUntilExit(), 0);
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), kOld);
  // The program has its new file in this directory while it asks its questions, so the list of
  // names shows whether an early ending removed it.
  EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
}

// An ending signal is no failure: no report, no key pause, and the log says what ended it.
TEST(SetupEndings, EndingSignalsAtAQuestionKeepTheOldFileAndLeaveNoNewOne) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TemporaryDirectory node;
    node.Write("TARVOLIN.CFG", kOld);
    ChildOptions options;
    options.directory = node.Path();
    // The log lies in the node's own directory, which is why the list of names below expects it
    // too.
    options.environment["TARVOLIN_LOG"] = node.Path() + "/log";
    SetupSession setup(options);
    ASSERT_TRUE(setup.WaitForQuestion("What is the full path to your drop file", 2));
    setup.Type("C:\\BBS\\CHAIN.TXT\r");
    ASSERT_TRUE(setup.WaitForQuestion("What is the full path to your Kestrion directory", 4));
    // One answer has been taken by now, so the program has something it could wrongly save.
    setup.Signal(signal);
    EXPECT_EQ(setup.WaitForExit(), 0) << signal;
    // The signal interrupts the wait for a key; that must not be taken for the end of the input,
    // which has this report.
    EXPECT_EQ(setup.Output().find("Input past end of file"), std::string::npos) << signal;
    EXPECT_EQ(setup.Output().find("Hit any key"), std::string::npos) << signal;
    EXPECT_NE(node.Read("log").find("configuration not replaced: ending signal\n"),
              std::string::npos)
        << signal << ": " << node.Read("log");
    EXPECT_EQ(node.Read("TARVOLIN.CFG"), kOld) << signal;
    // In byte order, where capitals come before small letters.
    EXPECT_EQ(NamesIn(node.Path()), (std::vector<std::string>{"TARVOLIN.CFG", "log"})) << signal;
  }
}

// The first and third case each leave a way round the refusal: a read-only file in an open
// directory could be replaced by renaming another onto it, and a writable file in a closed
// directory could be rewritten in place. The program is expected to take neither and to report the
// error before its first question.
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
  // Another user needs search permission on the directory to start the program in it.
  std::filesystem::permissions(bin.Path(), std::filesystem::perms(0755));
  if (geteuid() == 0) {
    // Root may write anything: run the program as an unprivileged user.
    struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user \"nobody\" to run the program as";
    // The modes 0777 and 0666 in the cases let this user write wherever the case is not about a
    // refusal.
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
    // Set after the file is written: when the tests do not run as root, a directory of mode 0555
    // would refuse that file.
    std::filesystem::permissions(node.Path(), c.directoryMode);
    ChildOptions options = asUser;
    options.directory = node.Path();
    SetupSession setup(options, program);
    // Input is a terminal here, so the program waits for a key after its report; with redirected
    // input it ends at once.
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
      // The mode is compared as well, as a program could make the file writable and still leave
      // its bytes alone.
      EXPECT_EQ(std::filesystem::status(node.Path() + "/TARVOLIN.CFG").permissions(), c.fileMode);
    }
    EXPECT_EQ(NamesIn(node.Path()),
              c.fileThere ? std::vector<std::string>{"TARVOLIN.CFG"} : std::vector<std::string>{});
  }
}

TEST(SetupEndings, AClosedStandardInputIsAnInputAtItsEnd) {
  TemporaryDirectory node;
  // The output goes to a directory of its own, so that it does not appear among the node's names.
  TemporaryDirectory console;
  node.Write("TARVOLIN.CFG", kOld);
  ChildOptions options;
  options.directory = node.Path();
  options.outputFile = console.Path() + "/out";
  // Descriptor 0 is closed, not empty: a read from it fails instead of returning 0 bytes, and the
  // program is expected to report both alike.
  options.closed = {0};
  ChildProcess setup({BuiltProgram("tarvoset")}, options);
  // The exit code is 0 after an error report too, so the text and the files have to tell the
  // endings apart.
  EXPECT_EQ(setup.Wait(5000), 0);
  std::string out = console.Read("out");
  EXPECT_TRUE(std::regex_search(
      out, std::regex("What is the full path to your drop file\\? \r\nInput past end of file in "
                      "module TARVOSET at address " + kAddress + "\r\n$")))
      << out;
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), kOld);
  EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
}

// Writing to a pipe without a reader raises SIGPIPE, which ends a process by default. Exit code 0
// and the complete new file show that the dialogue went on to its end regardless.
TEST(SetupEndings, AConsoleNobodyReadsIsWrittenAsIfRead) {
  TemporaryDirectory node;
  TemporaryDirectory console;
  BrokenPipe output;
  ChildOptions options;
  options.directory = node.Path();
  // The answers are the drop file, the directory, a count of 1 and that player's two numbers. The
  // file gets the directory with a backslash added and both numbers, but not the count.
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
    // One BEL for each byte refused because the answer already holds 255: 256 bytes ring once, 260
    // ring five times. In the last case two backspaces then cut the 255 kept to 253, and "ab"
    // fills them up to 255 again.
    size_t bells = 0;
  } cases[] = {
      {"answers for the whole dialogue", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\r\n1\r\n40\r\n7\r\n",
       "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n40\r\n7\r\n", false},
      {"ends at the player count", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\r\n", kOld, true},
      {"ends inside an answer", "C:\\BBS\\CHA", kOld, true},
      {"an answer of 256 bytes keeps 255", std::string(256, 'x') + "\r\nC:\\GAMES\r\n0\r\n",
       std::string(255, 'x') + "\r\nC:\\GAMES\\\r\n", false, 1},
      {"backspaces past the limit act", std::string(260, 'x') + "\b\bab\r\nC:\\GAMES\r\n0\r\n",
       std::string(253, 'x') + "ab\r\nC:\\GAMES\\\r\n", false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory node;
    TemporaryDirectory console;
    // Put there anew for each case: where the input runs out, even inside an answer, these bytes
    // must still be there afterwards.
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
    // Counts the BEL bytes in the whole output, so a bell at any other question would fail the
    // case too.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), static_cast<long>(c.bells));
    EXPECT_EQ(out.find("Hit any key"), std::string::npos) << "no key pause when redirected";
    EXPECT_EQ(node.Read("TARVOLIN.CFG"), c.config);
    EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
  }
}

// With a count of 0 no numbers are asked for, so three answers complete the dialogue and the file
// has two lines.
const std::string kAnswers = "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\r\n0\r\n";
const std::string kNew = "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\\\r\n";  // from kAnswers

// Runs the set-up program in `directory` with kAnswers as its redirected input; its exit code.
int RunWithAnswers(const std::string& directory) {
  // Holds the input and the output outside `directory`, whose names the callers compare.
  TemporaryDirectory console;
  ChildOptions options;
  options.directory = directory;
  options.inputFile = console.Write("in", kAnswers);
  options.outputFile = console.Path() + "/out";
  return ChildProcess({BuiltProgram("tarvoset")}, options).Wait(5000);
}

TEST(SetupEndings, ALinkedConfigurationIsReplacedWhereTheLinkPoints) {
  struct Case {
    const char* name;
    std::string link;       // what node/TARVOLIN.CFG points to
    std::string secondLink; // when not empty: shared/LINK.CFG, pointing to this
    bool targetThere;       // shared/TARVOLIN.CFG exists before the run
  } cases[] = {
      {"relative link", "../shared/TARVOLIN.CFG", "", true},
      {"absolute link", "", "", true},
      {"link to a link", "../shared/LINK.CFG", "TARVOLIN.CFG", true},
      {"link to nothing yet", "../shared/TARVOLIN.CFG", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory root;
    std::string node = root.Path() + "/node";
    std::string shared = root.Path() + "/shared";
    std::filesystem::create_directory(node);
    std::filesystem::create_directory(shared);
    std::string target = shared + "/TARVOLIN.CFG";
    if (c.targetThere) {
      root.Write("shared/TARVOLIN.CFG", kOld);
      // A mode other than the 0644 that new files commonly get, so the check below notices when
      // the replacement does not take over the old file's mode.
      std::filesystem::permissions(target, std::filesystem::perms(0640));
    }
    // The empty `link` stands for the absolute path, which is known only at run time. A relative
    // link counts from the directory it lies in, so "../shared" starts at node/.
    std::filesystem::create_symlink(c.link.empty() ? target : c.link, node + "/TARVOLIN.CFG");
    // This one counts from shared/, not from node/: following the chain means starting afresh from
    // the directory of each link.
    if (!c.secondLink.empty()) std::filesystem::create_symlink(c.secondLink, shared + "/LINK.CFG");

    EXPECT_EQ(RunWithAnswers(node), 0);
    // Renaming a new file onto the link's own name would replace the link by a plain file and
    // leave the shared one as it was. is_symlink looks at the link itself and does not follow it.
    EXPECT_TRUE(std::filesystem::is_symlink(node + "/TARVOLIN.CFG")) << "the link stays";
    EXPECT_EQ(root.Read("shared/TARVOLIN.CFG"), kNew);
    if (c.targetThere) {
      EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    }
    EXPECT_EQ(NamesIn(node), std::vector<std::string>{"TARVOLIN.CFG"});
    std::vector<std::string> sharedNames = {"TARVOLIN.CFG"};
    // LINK.CFG sorts before TARVOLIN.CFG.
    if (!c.secondLink.empty()) sharedNames.insert(sharedNames.begin(), "LINK.CFG");
    EXPECT_EQ(NamesIn(shared), sharedNames);
  }
}

TEST(SetupEndings, TheNewFileOfAKilledRunIsRemovedByTheNextButNotThatOfARunningOne) {
  TemporaryDirectory node;
  node.Write("TARVOLIN.CFG", kOld);
  ChildOptions options;
  options.directory = node.Path();
  const std::string kDropFile = "What is the full path to your drop file";

  // A run killed at its first question leaves its new file, as nothing can remove it then.
  std::vector<std::string> killedNames;
  {
    SetupSession killed(options);
    ASSERT_TRUE(killed.WaitForQuestion(kDropFile, 2));
    // SIGKILL cannot be caught, so the program gets no chance to tidy up.
    killed.Signal(SIGKILL);
    // The process has to be gone before the next run starts, or that run would rightly take the
    // file for one still in use.
    killed.WaitForExit();
    killedNames = NamesIn(node.Path());
    ASSERT_EQ(killedNames.size(), 2u) << "TARVOLIN.CFG and the killed run's new file";
  }

  // The next run removes it; its own new file stays while it waits.
  SetupSession waiting(options);
  ASSERT_TRUE(waiting.WaitForQuestion(kDropFile, 2));
  std::vector<std::string> waitingNames = NamesIn(node.Path());
  // Three names here would mean that the killed run's file was left.
  ASSERT_EQ(waitingNames.size(), 2u);
  // TARVOLIN.CFG is in both lists of two, so lists that differ mean that the other name has
  // changed.
  EXPECT_NE(waitingNames, killedNames) << "the killed run's new file is gone";

  // A run alongside it leaves the waiting run's new file alone.
  EXPECT_EQ(RunWithAnswers(node.Path()), 0);
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), kNew);
  // The same two names as before: the run alongside left no file of its own and did not remove the
  // waiting one's.
  EXPECT_EQ(NamesIn(node.Path()), waitingNames);

  // The waiting run can still finish with its own new file, and its answers replace those of the
  // run that finished before it.
  waiting.Type("C:\\W\\CHAIN.TXT\r");
  ASSERT_TRUE(waiting.WaitForQuestion("What is the full path to your Kestrion directory", 4));
  // Typed at a terminal, an answer ends with CR alone; the redirected inputs above use CR LF.
  waiting.Type("C:\\W\r0\r");
  EXPECT_EQ(waiting.WaitForExit(), 0);
  EXPECT_EQ(node.Read("TARVOLIN.CFG"), "C:\\W\\CHAIN.TXT\r\nC:\\W\\\r\n");
  EXPECT_EQ(NamesIn(node.Path()), std::vector<std::string>{"TARVOLIN.CFG"});
}

}  // namespace
}  // namespace tarvolin::testing

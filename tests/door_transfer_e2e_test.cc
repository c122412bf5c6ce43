// The door's endings run for real, with a pseudo-terminal as the caller line and a stand-in
// DSZ on PATH that records how it was started: the not-found report, the two transfer
// commands, the removal of the old turn file, COMSPEC, commands too long to run, a missing
// DSZ, and drop-file values that a shell would have taken as commands.
#include <signal.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>

#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"

namespace tarvolin::testing {
namespace {

// Starts the real door as a child process and checks what it leaves behind: its exit code, the
// bytes on the caller's line, the local screen, and the files a DSZ script writes. TransferNode
// prepares the configuration, the script and the environment, and its Run() carries one visit from
// menu to exit. The tests then compare the recorded arguments with the expected words. Tests that
// need a key at the local console, or a caller who never sees the menu, start the door themselves,
// because Run() types only on the caller's line and waits for the menu first.
constexpr int kDeadlineMs = 10000;  // far beyond what any of these takes

// The stand-in: writes its arguments, one per line, to dsz-args, and the names in the game
// directory as it found them to dsz-game, beside it.
const std::string kStandInDsz =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")/..\n"
    "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"$here/dsz-args\"\n"
    "ls \"$here/GAME\" > \"$here/dsz-game\"\n";

// Gives a host path the form the door's configuration uses: "/tmp/n/GAME" becomes "C:\tmp\n\GAME".
std::string DosPath(std::string hostPath) {
  std::replace(hostPath.begin(), hostPath.end(), '/', '\\');
  return "C:" + hostPath;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each line must end in a newline: "a\nb" yields only "a", and empty text yields no lines.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// A node whose game directory is GAME in the node, with the stand-in DSZ in bin/.
struct TransferNode {
  explicit TransferNode(const std::string& gameDirectory = "") {
    game = gameDirectory.empty() ? DosPath(node.directory.Path() + "/GAME") : gameDirectory;
    // Lists user 40 with player number 3, which is why the tests look for PLAYER3.RST and
    // PLAYER3.TRN.
    node.directory.Write("TARVOLIN.CFG", node.directory.Path() + "/CHAIN.TXT\r\n" + game +
                                             "\r\n40\r\n3\r\n");
    node.directory.Write("GAME/PLAYER3.RST", "result");
    std::string dsz = node.directory.Write("bin/DSZ", kStandInDsz);
    // The script needs execute permission, or it could not be started as a program.
    std::filesystem::permissions(dsz, std::filesystem::perms::owner_all);
  }

  ChildOptions Options(bool withDsz = true) const {
    ChildOptions options = node.Options();
    std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    // The node's bin/ goes first so that its DSZ is found before another; the rest of PATH stays
    // because the script itself calls dirname and ls.
    options.environment["PATH"] = withDsz ? node.directory.Path() + "/bin:" + path : path;
    // A COMSPEC inherited from the machine running the tests would change how DSZ is started, and
    // so the recorded arguments.
    options.unset.push_back("COMSPEC");
    return options;
  }

  // Starts the door, waits for the menu and the key wait, types `keys`, waits for the end.
  int Run(const std::string& keys, const ChildOptions& options) {
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    // gtest's ASSERT macros work only in functions returning void, so a failure here is recorded
    // and the run goes on.
    EXPECT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs)) << node.caller.Output();
    EXPECT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
    node.caller.Type(keys);
    int code = door->Wait(kDeadlineMs);
    // Collects what the door sent last, so that comparing the caller's whole output also catches
    // stray bytes after the menu.
    node.caller.ReadQuiet(50, 500);
    return code;
  }

  std::vector<std::string> DszArguments() const { return Lines(node.directory.Read("dsz-args")); }
  // The script's redirection creates dsz-args even when there are no arguments, so the file's
  // existence alone shows that DSZ was started.
  bool DszRan() const { return node.directory.Exists("dsz-args"); }

  DoorNode node;
  std::string game;
};

TEST(DoorTransfer, XThenDRunsDszWithTheDownloadCommandsWords) {
  TransferNode t;
  // The "x" is no menu choice: the door must pass over it and still act on the "d" that follows.
  EXPECT_EQ(t.Run("xd", t.Options()), 0);
  EXPECT_EQ(t.DszArguments(), (std::vector<std::string>{"port", "1", "speed", "2400", "ha", "on",
                                                        "est", "0", "9600", "sz",
                                                        t.game + "\\PLAYER3.RST"}));
  EXPECT_EQ(t.node.caller.Output(), MenuBytes(false)) << "nothing more reached the caller";
}

// The stand-in receives no file: the old turn file is out of DSZ's way while it runs and back
// afterwards.
TEST(DoorTransfer, UploadSetsTheOldTurnFileAsideWhileDszRunsAndPutsItBackWhenNoneArrived) {
  TransferNode t;
  t.node.directory.Write("GAME/PLAYER3.TRN", "old turn");
  EXPECT_EQ(t.Run("u", t.Options()), 0);
  EXPECT_EQ(t.DszArguments(), (std::vector<std::string>{"port", "1", "speed", "2400", "ha", "on",
                                                        "rz", t.game + "\\PLAYER3.TRN"}));
  std::vector<std::string> seen = Lines(t.node.directory.Read("dsz-game"));
  ASSERT_EQ(seen.size(), 2u) << t.node.directory.Read("dsz-game");
  EXPECT_EQ(seen[0], "PLAYER3.RST");
  EXPECT_TRUE(seen[1].starts_with("PLAYER3.TRN.kept-")) << seen[1];
  EXPECT_EQ(NamesIn(t.node.directory.Path() + "/GAME"),
            (std::vector<std::string>{"PLAYER3.RST", "PLAYER3.TRN"}));
  EXPECT_EQ(t.node.directory.Read("GAME/PLAYER3.TRN"), "old turn");
  EXPECT_EQ(t.node.LocalOutput().find("was not found"), std::string::npos);
}

TEST(DoorTransfer, UploadWithoutAnOldTurnFileWritesTheLocalLine) {
  TransferNode t;
  EXPECT_EQ(t.Run("U", t.Options()), 0);
  EXPECT_TRUE(t.DszRan());
  EXPECT_NE(t.node.LocalOutput().find(t.game + "\\PLAYER3.TRN was not found.  Now ULing a NEW "
                                               "TRN file.\r\n"),
            std::string::npos)
      << t.node.LocalOutput();
  EXPECT_EQ(t.node.caller.Output(), MenuBytes(false)) << "the caller sees nothing of it";
}

TEST(DoorTransfer, ComspecGetsSlashCAndTheWholeText) {
  TransferNode t;
  ChildOptions options = t.Options();
  // Drops the request to unset COMSPEC, which would conflict with the value set next.
  options.unset.clear();
  // The recording script takes the shell's place, so it receives exactly two arguments: "/C" and
  // the whole command as one text.
  options.environment["COMSPEC"] = t.node.directory.Path() + "/bin/DSZ";
  EXPECT_EQ(t.Run("d", options), 0);
  EXPECT_EQ(t.DszArguments(),
            (std::vector<std::string>{"/C", "DSZ port 1 speed 2400 ha on est 0 9600 sz " +
                                                 t.game + "\\PLAYER3.RST"}));
}

TEST(DoorTransfer, ACommandTooLongToRunEndsWithTheNotFoundReportWithoutDsz) {
  for (const char* key : {"d", "u"}) {
    // The directory is 103 characters long, which makes the download command 42 + 103 + 12 = 157
    // characters and the upload command 146.
    TransferNode t("C:\\" + std::string(100, 'G'));
    PseudoTerminal console;  // a key there ends the report's pause
    ChildOptions options = t.Options();
    options.outputFile.clear();
    options.terminal = console.SlavePath();
    // Run() does not fit here: it would wait for the door's end with nobody to press the console
    // key.
    std::unique_ptr<ChildProcess> door = t.node.StartDoor(options);
    EXPECT_TRUE(t.node.caller.WaitFor(MenuBytes(false), kDeadlineMs));
    EXPECT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
    t.node.caller.Type(key);
    EXPECT_TRUE(t.node.caller.WaitFor(kNotFoundRows, kDeadlineMs)) << key;
    console.Type(" ");
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << key;
    t.node.caller.ReadQuiet(50, 500);
    EXPECT_FALSE(t.DszRan()) << key;
    EXPECT_EQ(t.node.caller.Output(), MenuBytes(false) + kNotFoundRows) << key;
  }
}

TEST(DoorTransfer, AMissingDszEndsTheDoorAsAfterAGoodTransfer) {
  TransferNode t;
  // With no bin/ added, this relies on the machine's own PATH holding no DSZ.
  EXPECT_EQ(t.Run("d", t.Options(false)), 0);
  EXPECT_NE(t.node.LocalOutput().find("Bad command or file name\r\n"), std::string::npos);
  EXPECT_EQ(t.node.caller.Output(), MenuBytes(false));
}

TEST(DoorTransfer, ShellCharactersInTheDropFileReachDszAsLiteralText) {
  TransferNode t;
  // Contains no spaces, so it must arrive as a single word; a shell would split it, run id and
  // create the two files looked for below.
  const std::string modemSpeed = "9600;touch${IFS}pwned|`id`$(id)&&>pwned2";
  t.node.WriteDropFile({{20, modemSpeed}});
  EXPECT_EQ(t.Run("d", t.Options()), 0);
  std::vector<std::string> arguments = t.DszArguments();
  // Stops the test before the index below could run past the end of a shorter list.
  ASSERT_GE(arguments.size(), 9u);
  // Counting from 0, the words are port, 1, speed, 2400, ha, on, est, 0, and then the modem speed
  // at index 8.
  EXPECT_EQ(arguments[8], modemSpeed);
  EXPECT_FALSE(t.node.directory.Exists("pwned"));
  EXPECT_FALSE(t.node.directory.Exists("pwned2"));
}

// A SysOp's DSZ that is a script with a child of its own, which ignores no signal and sleeps:
// its pid and the child's go to dsz-pids. With DSZ_LEAVES_IT set the script ends once the child
// has written its pid and leaves it running; otherwise it waits for it.
const std::string kDszWithAChild =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")/..\n"
    "echo $$ > \"$here/dsz-pids\"\n"
    "child='echo $$ >> \"$1/dsz-pids\"; exec sleep 1000'\n"
    "if [ -n \"$DSZ_LEAVES_IT\" ]; then\n"
    "  sh -c \"$child\" sh \"$here\" &\n"
    "  while [ $(wc -l < \"$here/dsz-pids\") -lt 2 ]; do sleep 0.01; done\n"
    "  exit 0\n"
    "fi\n"
    "sh -c \"$child\" sh \"$here\"\n";

// Whatever DSZ started ends with it: an ending signal that reaches the door reaches the whole
// tree, and a child DSZ left running is ended before the door takes the line back.
TEST(DoorTransfer, NothingThatDszStartedOutlivesTheDoor) {
  // The door finds what DSZ left behind as its own orphans; qemu-user refuses the door's
  // PR_SET_CHILD_SUBREAPER, so that they go to init instead.
  if (kProgramsEmulated) GTEST_SKIP() << "the emulator does not make the door a subreaper";
  const struct {
    const char* name;
    int signal;  // sent to the door while DSZ runs; 0: none
    bool leaves;
  } cases[] = {{"Hang-up", SIGHUP, false}, {"Terminate", SIGTERM, false}, {"LeftBehind", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferNode t;
    std::string dsz = t.node.directory.Write("bin/DSZ", kDszWithAChild);
    std::filesystem::permissions(dsz, std::filesystem::perms::owner_all);
    ChildOptions options = t.Options();
    if (c.leaves) options.environment["DSZ_LEAVES_IT"] = "1";
    std::unique_ptr<ChildProcess> door = t.node.StartDoor(options);
    ASSERT_TRUE(t.node.caller.WaitFor(MenuBytes(false), kDeadlineMs));
    ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
    t.node.caller.Type("d");
    std::vector<std::string> pids;
    for (long long deadline = NowMs() + kDeadlineMs; pids.size() < 2 && NowMs() < deadline;
         usleep(2000)) {
      pids = Lines(t.node.directory.Read("dsz-pids"));
    }
    ASSERT_EQ(pids.size(), 2u) << "DSZ and its child started";
    if (c.signal != 0) door->Signal(c.signal);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    for (const std::string& pid : pids) {
      EXPECT_FALSE(ProcessAlive(std::stoi(pid))) << pid << " outlived the door";
    }
  }
}

TEST(DoorTransfer, ACallerNotListedGetsTheReportAndTheDoorEndsFiveSecondsLater) {
  DoorNode node;
  // User 41 has no entry in the configuration, so the door reports instead of showing its menu.
  node.WriteDropFile({{1, "41"}, {14, "1"}});
  long long start = NowMs();
  std::unique_ptr<ChildProcess> door = node.StartDoor();
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  long long elapsed = NowMs() - start;
  node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(node.caller.Output(), "\x1B[1J\r" + std::string(kNotFoundRows));
  EXPECT_EQ(node.LocalOutput(), "") << "the local screen stays blank";
  // Allows 100 ms below the five seconds for timer differences. The clock started before the door
  // did, so a slow start can only lengthen the time.
  EXPECT_GE(elapsed, 4900);
}

TEST(DoorTransfer, AKeyAtTheLocalConsoleEndsTheReportsPauseAtOnce) {
  DoorNode node;
  node.WriteDropFile({{1, "41"}});
  PseudoTerminal console;
  ChildOptions options = node.Options();
  options.outputFile.clear();
  options.terminal = console.SlavePath();
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  ASSERT_TRUE(node.caller.WaitFor(kNotFoundRows, kDeadlineMs));
  console.Type(" ");
  // Half the full pause: a door that ignored the key would still be running at this limit.
  EXPECT_EQ(door->Wait(2500), 0) << "ended well before the five seconds";
}

}  // namespace
}  // namespace tarvolin::testing

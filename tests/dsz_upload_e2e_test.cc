// Uploads through the whole door: the caller presses U, the door runs DSZ (the built dsz
// adapter, found on PATH), and lrzsz's sz on the caller's end of the line sends. Whatever the
// caller's program names the file, the upload lands as the caller's own turn file or not at
// all, and nothing partial stays in the game directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what any of these takes
const std::string kOtherPlayers = "race 7's turn, not to be touched";

// A node whose game directory holds the caller's old turn file and another player's.
void PrepareGame(DoorNode& node) {
  node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
  node.directory.Write("GAME/PLAYER7.TRN", kOtherPlayers);
}

// The built adapter receiving C:\GAME\PLAYER3.TRN on COM1, as the door starts it for U; COM1
// is `line` (the node's caller line when it is null).
std::unique_ptr<ChildProcess> StartUpload(const DoorNode& node,
                                          const PseudoTerminal* line = nullptr) {
  ChildOptions options = TransferOptions(node);
  options.directory = node.directory.Path();
  if (line != nullptr) options.environment["TARVOLIN_COM1"] = line->SlavePath();
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha", "on",
                               "rz", "C:\\GAME\\PLAYER3.TRN"},
      options);
}

// The process whose working directory begins with `prefix` (rz in its upload directory); -1
// when none has appeared within `timeoutMs`.
pid_t ProcessWorkingIn(const std::string& prefix, int timeoutMs) {
  for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline; usleep(5000)) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::error_code error;
      std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", error).string();
      if (!error && cwd.rfind(prefix, 0) == 0) return std::stoi(entry.path().filename());
    }
  }
  return -1;
}

// True once the process `pid` has ended (gone, or a zombie nobody has reaped yet) within
// `timeoutMs`.
bool EndsWithin(pid_t pid, int timeoutMs) {
  for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline; usleep(5000)) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t close = line.rfind(')');
    if (close != std::string::npos && line.compare(close, 3, ") Z") == 0) return true;
  }
  return false;
}

TEST(DszUpload, LandsOnlyAsTheCallersOwnTurnFile) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  struct Case {
    const char* name;
    const char* senderDirectory;  // within the caller's directory
    std::vector<std::string> sz;  // the caller's command
    bool kept;                    // the upload becomes PLAYER3.TRN
  } cases[] = {
      {"UnderAnotherPlayersName", ".", {"sz", "--binary", "PLAYER7.TRN"}, true},
      {"NameWithADirectory", ".", {"sz", "--binary", "--full-path", "sub/PLAYER3.TRN"}, false},
      {"NameGoingUp", "sub", {"sz", "--binary", "--full-path", "../PLAYER3.TRN"}, false},
      {"TwoFiles", ".", {"sz", "--binary", "PLAYER3.TRN", "PLAYER7.TRN"}, false},
      {"SameNameTwice", ".", {"sz", "--binary", "PLAYER3.TRN", "sub/PLAYER3.TRN"}, false},
      {"SameFileTwice", ".", {"sz", "--binary", "PLAYER3.TRN", "PLAYER3.TRN"}, false},
      {"SameNameResent", ".", {"sz", "--binary", "--resume", "PLAYER3.TRN", "sub/PLAYER3.TRN"},
       false},
      {"SecondNameRzCannotOpen", ".",
       {"sz", "--binary", "--full-path", "PLAYER3.TRN", "sub/PLAYER3.TRN"}, false},
  };
  for (const Case& c : cases) {
    DoorNode node;
    PrepareGame(node);
    TemporaryDirectory caller;
    const std::string moves = std::string("my moves for ") + c.name + std::string(5000, '\xFF');
    caller.Write("PLAYER3.TRN", moves);
    caller.Write("PLAYER7.TRN", moves);
    caller.Write("sub/PLAYER3.TRN", moves);

    std::unique_ptr<ChildProcess> door;
    ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "u", &door)) << c.name;
    ASSERT_TRUE(WaitForSessionStart(node.caller)) << c.name;
    std::unique_ptr<ChildProcess> sz = StartPeer(node.caller, c.sz, caller.Path() + "/" +
                                                 c.senderDirectory, node.directory.Path() +
                                                 "/peer-messages");
    sz->Wait(kDeadlineMs);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.name;

    std::string game = node.directory.Path() + "/GAME";
    EXPECT_EQ(NamesIn(game), (std::vector<std::string>{"PLAYER3.TRN", "PLAYER7.TRN"}))
        << c.name << ": nothing else is left behind";
    EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") ==
                (c.kept ? moves : "the caller's old turn"))
        << c.name << ": the upload, or else the old turn kept";
    EXPECT_EQ(node.directory.Read("GAME/PLAYER7.TRN"), kOtherPlayers) << c.name;
    std::string messages = node.directory.Read("messages");
    EXPECT_EQ(AdapterReportsDone(messages, "received", "PLAYER3.TRN", moves.size()), c.kept)
        << c.name << ": " << messages;
  }
}

TEST(DszUpload, TheKeptFileHasPlainPermissionsAndTheTimeItArrived) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  PrepareGame(node);
  TemporaryDirectory caller;
  std::string sent = caller.Write("moves", "my moves");
  chmod(sent.c_str(), 06777);  // the sender's mode and time reach rz, which would apply them
  struct timespec longAgo[2] = {{1, 0}, {1, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, sent.c_str(), longAgo, 0), 0);
  mode_t mask = umask(0);
  umask(mask);
  time_t before = time(nullptr);

  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "U", &door));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> sz = StartPeer(node.caller, {"sz", "--binary", "moves"},
                                               caller.Path(), "/dev/null");
  EXPECT_EQ(sz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "my moves");
  struct stat info;
  ASSERT_EQ(stat((node.directory.Path() + "/GAME/PLAYER3.TRN").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << "no set-ID or execute bit from the caller";
  EXPECT_GE(info.st_mtime, before) << "the time it arrived, not the one the caller sent";
}

// Bytes that clear a terminal's screen, ring its bell and set its title.
const std::string kTerminalControl = "\x1b[2J\x07\x1b]0;owned\x07";

// Nothing the caller's program chooses that rz prints (a file name, a name it cannot open,
// the text of a command it refuses) reaches the adapter's standard error, the SysOp's console
// or the BBS's log, with a control byte in it: what is shown has them written out (rz's
// "Receiving: NAME" is its progress, which the adapter does not show).
TEST(DszUpload, NoControlByteTheCallerSendsReachesStandardError) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> sz;
    bool shown;  // what rz prints of it reaches standard error
  } cases[] = {
      {"FileName", {"sz", "--binary", kTerminalControl + ".trn"}, false},
      {"NameRzCannotOpen", {"sz", "--binary", "--full-path", kTerminalControl + "/x"}, true},
      {"Command", {"sz", "--command", "echo " + kTerminalControl}, true},
  };
  for (const Case& c : cases) {
    DoorNode node;
    PrepareGame(node);
    TemporaryDirectory caller;
    caller.Write(kTerminalControl + ".trn", "moves");
    caller.Write(kTerminalControl + "/x", "moves");
    std::unique_ptr<ChildProcess> dsz = StartUpload(node);
    ASSERT_TRUE(WaitForSessionStart(node.caller)) << c.name;
    std::unique_ptr<ChildProcess> sz = StartPeer(node.caller, c.sz, caller.Path(), "/dev/null");
    sz->Wait(kDeadlineMs);
    dsz->Wait(kDeadlineMs);

    std::string messages = node.directory.Read("messages");
    EXPECT_EQ(messages.find("\\x1B[2J\\x07\\x1B]0;owned\\x07") != std::string::npos, c.shown)
        << c.name << ": " << messages;
    for (char byte : messages) {
      auto value = static_cast<unsigned char>(byte);
      ASSERT_TRUE((value >= 0x20 && value < 0x7F) || value == '\n')
          << c.name << ": byte " << static_cast<int>(value) << " in " << messages;
    }
  }
}

// kill -9 of the adapter (a BBS that gives up on it) takes rz with it, so that nothing holds
// the line; the directory rz received in stays, and the next upload removes it.
TEST(DszUpload, AKilledAdapterTakesRzAlongAndTheNextUploadClearsUp) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  PrepareGame(node);
  std::string game = node.directory.Path() + "/GAME";
  std::unique_ptr<ChildProcess> killed = StartUpload(node);
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  pid_t rz = ProcessWorkingIn(game + "/PLAYER3.TRN.upload-", kDeadlineMs);
  ASSERT_GT(rz, 0) << "rz runs in its directory";
  killed->Signal(SIGKILL);
  killed->Wait(kDeadlineMs);
  bool rzEnded = EndsWithin(rz, kDeadlineMs);
  if (!rzEnded) kill(rz, SIGKILL);
  EXPECT_TRUE(rzEnded) << "rz ends with the adapter";
  EXPECT_EQ(NamesIn(game).size(), 3u) << "the killed upload's directory is still there";

  // The next upload, on a line of its own (the killed adapter's line may still be marked as
  // held), from a caller whose sz sends in full.
  PseudoTerminal line;
  TemporaryDirectory caller;
  caller.Write("moves", "my moves");
  std::unique_ptr<ChildProcess> dsz = StartUpload(node, &line);
  ASSERT_TRUE(WaitForSessionStart(line));
  std::unique_ptr<ChildProcess> sz = StartPeer(line, {"sz", "--binary", "moves"}, caller.Path(),
                                               "/dev/null");
  EXPECT_EQ(sz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(dsz->Wait(kDeadlineMs), 0) << node.directory.Read("messages");
  EXPECT_EQ(NamesIn(game), (std::vector<std::string>{"PLAYER3.TRN", "PLAYER7.TRN"}));
  EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "my moves");
}

// The caller's program stops sending halfway: it reads the file from a pipe that the test
// fills in part and then leaves open, so sz waits for more and the line goes quiet.
// The bytes the process `pid` has read so far (rchar of /proc/PID/io); -1 when it is gone.
long long BytesReadBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = -1;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return -1;
}

// The rz the door's adapter runs; -1 when none has appeared within `timeoutMs`.
pid_t RzUnder(pid_t door, int timeoutMs) {
  for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline; usleep(5000)) {
    for (int pid : DescendantsOf(door)) {
      if (ProcessName(pid) == "rz") return pid;
    }
  }
  return -1;
}

// A caller's program that stops in the middle of a file's data leaves rz nothing to wait
// for: all it sent before it stopped reaches rz while it is stopped, and the file arrives
// intact once it goes on.
TEST(DszUpload, ASenderThatStopsMidFileHasAllItSentReachRz) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  PrepareGame(node);
  TemporaryDirectory caller;
  std::mt19937 random(27);
  std::string moves(16 * 1000 * 1000, '\0');
  for (char& byte : moves) byte = static_cast<char>(random() & 0xFF);
  caller.Write("PLAYER3.TRN", moves);

  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "u", &door));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  pid_t rz = RzUnder(door->Pid(), kDeadlineMs);
  ASSERT_GT(rz, 0);
  long long readBefore = BytesReadBy(rz);
  CallerLineTap tap(node.caller.MasterFd(), CallerLineTap::SendersEnd::kPassed);
  std::unique_ptr<ChildProcess> sz =
      StartPeer(tap.ProgramFd(), {"sz", "--binary", "PLAYER3.TRN"}, caller.Path());
  for (long long deadline = NowMs() + kDeadlineMs;
       tap.FromProgram().size() < 256 * 1024 && NowMs() < deadline;) {
    usleep(200);
  }
  sz->Signal(SIGSTOP);

  size_t sent = 0;
  long long reached = 0;
  for (long long deadline = NowMs() + kDeadlineMs; NowMs() < deadline; usleep(5000)) {
    sent = tap.FromProgram().size();
    reached = BytesReadBy(rz) - readBefore;
    if (reached >= static_cast<long long>(sent)) break;
  }
  EXPECT_GE(reached, static_cast<long long>(sent)) << "rz has all sz sent before it stopped";
  EXPECT_LT(sent, moves.size()) << "sz stopped in the middle of the file";
  sz->Signal(SIGCONT);
  EXPECT_EQ(sz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") == moves);
}

TEST(DszUpload, ACallerWhoStopsMidTransferLeavesNoPartialTurnFile) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  PrepareGame(node);
  TemporaryDirectory caller;
  std::string pipe = caller.Path() + "/PLAYER3.TRN";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  std::thread writer([&] {
    int fd = open(pipe.c_str(), O_WRONLY);  // until sz opens the file
    std::string part(200000, 'm');
    ssize_t written = write(fd, part.data(), part.size());
    (void)written;
    char done;
    ssize_t ignored = read(release[0], &done, 1);  // the test says when to stop
    (void)ignored;
    close(fd);
  });

  ChildOptions options = TransferOptions(node);
  options.environment["TARVOLIN_DSZ_IDLE_SECONDS"] = "1";
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, options, "u", &door));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> sz = StartPeer(node.caller, {"sz", "--binary", "PLAYER3.TRN"},
                                               caller.Path(), "/dev/null");

  // The part has reached the game directory before the line went quiet.
  std::string game = node.directory.Path() + "/GAME";
  bool partArrived = false;
  for (int waited = 0; waited < kDeadlineMs && !partArrived && door->Running(); waited += 5) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game)) {
      if (entry.is_regular_file() &&
          entry.path().parent_path().filename().string().starts_with("PLAYER3.TRN.upload-") &&
          entry.file_size() > 0) {
        partArrived = true;
      }
    }
    usleep(5000);
  }
  EXPECT_TRUE(partArrived) << "the transfer had begun";
  EXPECT_EQ(door->Wait(kDeadlineMs), 0) << "the door ends after the watchdog";
  EXPECT_EQ(NamesIn(game), (std::vector<std::string>{"PLAYER3.TRN", "PLAYER7.TRN"}));
  EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "the caller's old turn");
  EXPECT_NE(node.directory.Read("messages").find(
                "dsz: nothing of the caller's file arrived for 1 second: the transfer was ended\n"),
            std::string::npos)
      << node.directory.Read("messages");

  sz->Signal(SIGKILL);
  ssize_t ignored = write(release[1], "!", 1);
  (void)ignored;
  writer.join();
  close(release[0]);
  close(release[1]);
}

// A BBS that ends the door's process group mid-transfer (SIGTERM) ends the adapter too: it
// ends rz, lets the port go and removes what rz had received.
TEST(DszUpload, AnAdapterAskedToEndStopsRzAndLeavesNothing) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  PrepareGame(node);
  std::unique_ptr<ChildProcess> dsz = StartUpload(node);
  ASSERT_TRUE(WaitForSessionStart(node.caller)) << "rz has begun";
  dsz->Signal(SIGTERM);
  EXPECT_EQ(dsz->Wait(kDeadlineMs), 7);

  EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"),
            (std::vector<std::string>{"PLAYER3.TRN", "PLAYER7.TRN"}));
  EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "the caller's old turn");
  EXPECT_NE(node.directory.Read("messages").find("dsz: asked to end: the transfer was stopped\n"),
            std::string::npos)
      << node.directory.Read("messages");
  int fd = open(node.caller.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "rz has gone and the port is free";
  close(fd);
}

}  // namespace
}  // namespace tarvolin::testing

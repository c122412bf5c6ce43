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

#include <filesystem>
#include <thread>

#include "tests/door_node.h"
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
    RepeatSessionEnd(node.caller);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0) << c.name;

    std::string game = node.directory.Path() + "/GAME";
    std::vector<std::string> names = {"PLAYER7.TRN"};
    if (c.kept) names.insert(names.begin(), "PLAYER3.TRN");
    EXPECT_EQ(NamesIn(game), names) << c.name << ": nothing else is left behind";
    if (c.kept) {
      EXPECT_TRUE(node.directory.Read("GAME/PLAYER3.TRN") == moves) << c.name;
    }
    EXPECT_EQ(node.directory.Read("GAME/PLAYER7.TRN"), kOtherPlayers) << c.name;
    std::string messages = node.directory.Read("messages");
    EXPECT_EQ(messages.find("dsz:") == std::string::npos, c.kept) << c.name << ": " << messages;
  }
}

TEST(DszUpload, TheKeptFileHasPlainPermissions) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  PrepareGame(node);
  TemporaryDirectory caller;
  std::string sent = caller.Write("moves", "my moves");
  chmod(sent.c_str(), 06777);  // the sender's mode reaches rz, which would apply it
  mode_t mask = umask(0);
  umask(mask);

  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "U", &door));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> sz = StartPeer(node.caller, {"sz", "--binary", "moves"},
                                               caller.Path(), "/dev/null");
  EXPECT_EQ(sz->Wait(kDeadlineMs), 0);
  RepeatSessionEnd(node.caller);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_EQ(node.directory.Read("GAME/PLAYER3.TRN"), "my moves");
  struct stat info;
  ASSERT_EQ(stat((node.directory.Path() + "/GAME/PLAYER3.TRN").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << "no set-ID or execute bit from the caller";
}

// The caller's program stops sending halfway: it reads the file from a pipe that the test
// fills in part and then leaves open, so sz waits for more and the line goes quiet.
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
      if (entry.is_regular_file() && entry.path().parent_path() != game &&
          entry.file_size() > 0) {
        partArrived = true;
      }
    }
    usleep(5000);
  }
  EXPECT_TRUE(partArrived) << "the transfer had begun";
  EXPECT_EQ(door->Wait(kDeadlineMs), 0) << "the door ends after the watchdog";
  EXPECT_EQ(NamesIn(game), std::vector<std::string>{"PLAYER7.TRN"});
  EXPECT_NE(node.directory.Read("messages").find(
                "dsz: nothing came from the caller for 1 second: the transfer was ended\n"),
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
  ChildOptions options = TransferOptions(node);
  options.directory = node.directory.Path();
  std::unique_ptr<ChildProcess> dsz = std::make_unique<ChildProcess>(
      std::vector<std::string>{BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha", "on",
                               "rz", "C:\\GAME\\PLAYER3.TRN"},
      options);
  ASSERT_TRUE(WaitForSessionStart(node.caller)) << "rz has begun";
  dsz->Signal(SIGTERM);
  EXPECT_EQ(dsz->Wait(kDeadlineMs), 1);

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

// Downloads through the whole door: the caller presses D, the door runs DSZ (the built dsz
// adapter, found on PATH), and lrzsz's rz on the caller's end of the line receives the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "platform/codecs/port_table.h"
#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what any of these takes

// Every byte value, the ZModem control bytes among them, then a seeded random run.
std::string ResultBytes(size_t size) {
  std::string bytes;
  for (int round = 0; round < 4; ++round) {
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  }
  std::mt19937 random(7);
  while (bytes.size() < size) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST(DszDownload, AResultFileStoredInLowerCaseArrivesIntact) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  const std::string bytes = ResultBytes(300000);
  node.directory.Write("GAME/player3.rst", bytes);
  TemporaryDirectory caller;

  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "d", &door)) << node.caller.Output();
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> rz = StartPeer(node.caller, {"rz", "--binary"}, caller.Path(),
                                               node.directory.Path() + "/peer-messages");
  EXPECT_EQ(rz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);

  EXPECT_EQ(NamesIn(caller.Path()), std::vector<std::string>{"player3.rst"});
  EXPECT_TRUE(caller.Read("player3.rst") == bytes) << "the file arrived changed";
  EXPECT_EQ(NamesIn(node.directory.Path() + "/GAME"), std::vector<std::string>{"player3.rst"});
  EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), "sent", "player3.rst",
                                 bytes.size()))
      << node.directory.Read("messages");
}

// The wire bytes of the longest data subpacket in `wire`: the distance between two frame ends
// (ZDLE and one of h, i, j, k, which no escaped data byte gives).
size_t LongestSubpacket(const std::string& wire) {
  size_t longest = 0, last = 0;
  for (size_t at = 0; (at = wire.find('\x18', at)) != std::string::npos; ++at) {
    if (at + 1 < wire.size() && wire[at + 1] >= 'h' && wire[at + 1] <= 'k') {
      if (last != 0) longest = std::max(longest, at - last);
      last = at;
    }
  }
  return longest;
}

// A receiver that takes subpackets of any length (lrzsz's rz) gets 8 KiB ones, and every byte
// value crosses in them.
TEST(DszDownload, ReachesLrzszsRzIntactInEightKilobyteSubpackets) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  const std::string bytes = ResultBytes(300000);
  node.directory.Write("GAME/PLAYER3.RST", bytes);
  TemporaryDirectory caller;
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "d", &door));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  CallerLineTap tap(node.caller.MasterFd(), CallerLineTap::SendersEnd::kPassed);
  EXPECT_EQ(StartPeer(tap.ProgramFd(), {"rz", "--binary"}, caller.Path())->Wait(kDeadlineMs), 0);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_TRUE(caller.Read("PLAYER3.RST") == bytes) << "the file arrived changed";
  EXPECT_GT(LongestSubpacket(tap.ToProgram()), 4096u) << "no subpacket beyond 1 KiB";
}

// A BBS that turns every LF the door writes into CR LF on its way to the caller, the door's
// transfers set up for it (TARVOLIN_DSZ_ESCAPE=1): the adapter's sz sends no bare control
// character, so every byte value of a download still arrives as it was; an upload, whose
// rz sends only headers toward the caller, lands intact too.
TEST(DszDownload, ABbsThatTurnsLfIntoCrLfPassesBothTransfersWithEscapes) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  const std::string bytes = ResultBytes(100000);
  for (const char* key : {"d", "u"}) {
    SCOPED_TRACE(key);
    bool download = key == std::string("d");
    DoorNode node;
    TemporaryDirectory caller;
    node.directory.Write("GAME/PLAYER3.RST", bytes);
    node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
    caller.Write("moves.trn", bytes);
    ChildOptions options = TransferOptions(node);
    options.environment["TARVOLIN_DSZ_ESCAPE"] = "1";
    std::unique_ptr<ChildProcess> door;
    ASSERT_TRUE(PressAtTheMenu(node, options, key, &door));
    ASSERT_TRUE(WaitForSessionStart(node.caller));
    CallerLineTap tap(node.caller.MasterFd(), CallerLineTap::SendersEnd::kPassed,
                      CallerLineTap::DoorsLineFeeds::kMadeCrLf);
    std::vector<std::string> peer = {"rz", "--binary"};
    if (!download) peer = {"sz", "--binary", "moves.trn"};
    EXPECT_EQ(StartPeer(tap.ProgramFd(), peer, caller.Path())->Wait(kDeadlineMs), 0);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    std::string arrived =
        download ? caller.Read("PLAYER3.RST") : node.directory.Read("GAME/PLAYER3.TRN");
    EXPECT_TRUE(arrived == bytes) << "the file arrived changed";
    EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), download ? "sent" : "received",
                                   download ? "PLAYER3.RST" : "PLAYER3.TRN", bytes.size()))
        << node.directory.Read("messages");
  }
}

// When the BBS hands the caller to the door on standard input and output, the adapter, which
// the door starts with them, sends the file on them.
TEST(DszDownload, TheCallerOnStandardInputAndOutputGetsTheFileToo) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  const std::string bytes = ResultBytes(50000);
  node.directory.Write("GAME/PLAYER3.RST", bytes);
  TemporaryDirectory caller;
  ChildOptions options = TransferOptions(node);
  options.environment["TARVOLIN_COM1"] = kStandardIoPort;
  options.terminal = node.caller.SlavePath();
  ChildProcess dsz({BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha", "on", "est", "0",
                    "9600", "sz", "C:\\GAME\\PLAYER3.RST"},
                   options);
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> rz = StartPeer(node.caller, {"rz", "--binary"}, caller.Path(),
                                               "/dev/null");
  EXPECT_EQ(rz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(dsz.Wait(kDeadlineMs), 0) << node.directory.Read("messages");
  EXPECT_EQ(NamesIn(caller.Path()), std::vector<std::string>{"PLAYER3.RST"});
  EXPECT_TRUE(caller.Read("PLAYER3.RST") == bytes);
}

// The size of the file `path` so far; 0 while there is none.
uint64_t SizeSoFar(const std::string& path) {
  std::error_code error;
  uint64_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// A caller's program that stops reading in the middle of a download (rz stopped, then let go
// on) leaves the line full: the adapter, with nothing it can move, sleeps until the line has
// room again and uses next to no processor time meanwhile; then the file arrives whole.
TEST(DszDownload, ACallerThatStopsReadingLeavesTheAdapterAsleep) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  constexpr int kStoppedMs = 2000;
  DoorNode node;
  const std::string bytes = ResultBytes(20 * 1000 * 1000);
  node.directory.Write("GAME/PLAYER3.RST", bytes);
  TemporaryDirectory caller;
  const std::string arriving = caller.Path() + "/PLAYER3.RST";
  ChildProcess dsz({BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha", "on", "est", "0",
                    "9600", "sz", "C:\\GAME\\PLAYER3.RST"},
                   TransferOptions(node));
  ASSERT_TRUE(WaitForSessionStart(node.caller));
  std::unique_ptr<ChildProcess> rz = StartPeer(node.caller, {"rz", "--binary"}, caller.Path(),
                                               "/dev/null");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  while (SizeSoFar(arriving) < 1000 * 1000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  rz->Signal(SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the line fills meanwhile
  uint64_t arrivedAtStop = SizeSoFar(arriving);
  double before = OwnCpuSeconds(dsz.Pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(kStoppedMs));
  double used = OwnCpuSeconds(dsz.Pid()) - before;
  rz->Signal(SIGCONT);
  EXPECT_EQ(rz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(dsz.Wait(kDeadlineMs), 0) << node.directory.Read("messages");

  ASSERT_GT(arrivedAtStop, 0u) << "rz never began";
  ASSERT_LT(arrivedAtStop, bytes.size()) << "the download ended before rz was stopped";
  ASSERT_GE(before, 0) << "no processor time to be read for the adapter";
  EXPECT_LE(used * 1000, kStoppedMs / 100) << "milliseconds of processor time the adapter used "
                                              "while the line took nothing";
  EXPECT_TRUE(caller.Read("PLAYER3.RST") == bytes) << "the file arrived changed";
}

// Whatever PLAYER3.RST is, only a regular file inside the game directory goes to the caller:
// anything else is as a missing result file, and the line stays quiet.
TEST(DszDownload, OnlyARegularFileOfTheGameIsSent) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  TemporaryDirectory elsewhere;
  std::string secret = elsewhere.Write("secret", "not for the caller");
  struct Case {
    const char* name;
    std::function<void(const std::string& resultFile)> make;
    bool sent;
  } cases[] = {
      {"LinkToAFileOutsideTheGame", [&](const std::string& r) { symlink(secret.c_str(), r.c_str()); },
       false},
      {"LinkToADevice", [](const std::string& r) { symlink("/dev/zero", r.c_str()); }, false},
      {"Fifo", [](const std::string& r) { mkfifo(r.c_str(), 0600); }, false},
      {"LinkWithinTheGame", [](const std::string& r) { symlink("OLD/R3", r.c_str()); }, true},
  };
  for (const Case& c : cases) {
    DoorNode node;
    node.directory.Write("GAME/OLD/R3", "results");
    c.make(node.directory.Path() + "/GAME/PLAYER3.RST");
    TemporaryDirectory caller;
    ChildOptions options = TransferOptions(node);
    options.directory = node.directory.Path();
    ChildProcess dsz({BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha", "on", "est", "0",
                      "9600", "sz", "C:\\GAME\\PLAYER3.RST"},
                     options);
    if (c.sent) {
      ASSERT_TRUE(WaitForSessionStart(node.caller)) << c.name;
      std::unique_ptr<ChildProcess> rz = StartPeer(node.caller, {"rz", "--binary"}, caller.Path(),
                                                   "/dev/null");
      EXPECT_EQ(rz->Wait(kDeadlineMs), 0) << c.name;
      EXPECT_EQ(dsz.Wait(kDeadlineMs), 0) << c.name;
      EXPECT_EQ(caller.Read("PLAYER3.RST"), "results") << c.name;
      continue;
    }
    EXPECT_EQ(dsz.Wait(kDeadlineMs), 1) << c.name;
    EXPECT_NE(node.directory.Read("messages").find(
                  "dsz: no result file to send: C:\\GAME\\PLAYER3.RST (" +
                  node.directory.Path() + "/GAME/PLAYER3.RST) is not a regular file in its "
                  "directory\n"),
              std::string::npos)
        << c.name << ": " << node.directory.Read("messages");
    node.caller.ReadQuiet(100, 1000);
    EXPECT_EQ(node.caller.Output(), "") << c.name << ": nothing reaches the caller";
  }
}

// A result file of 4 GiB and 5 bytes, all of it a hole, so that it takes no disk: its size
// needs more than 32 bits, and cut to 32 bits it would be 5.
constexpr uint64_t kHugeSize = (uint64_t{1} << 32) + 5;
constexpr char kHugeSizeText[] = "4294967301";

std::string WriteHugeResultFile(const DoorNode& node) {
  std::string path = node.directory.Write("GAME/PLAYER3.RST", "");
  EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(kHugeSize)), 0);
  return path;
}

// Lets the caller's rz take the file until some of it has arrived (the transfer is under
// way), then cancels as a caller's program does: rz is gone, five CAN follow on the line.
// False when nothing arrived.
bool CancelOnceUnderWay(PseudoTerminal& line, const TemporaryDirectory& caller) {
  if (!WaitForSessionStart(line)) return false;
  std::unique_ptr<ChildProcess> rz = StartPeer(line, {"rz", "--binary"}, caller.Path(),
                                               "/dev/null");
  const std::string received = caller.Path() + "/PLAYER3.RST";
  bool underWay = false;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
       !underWay && std::chrono::steady_clock::now() < deadline;) {
    struct stat info;
    underWay = stat(received.c_str(), &info) == 0 && info.st_size > 0;
    if (!underWay) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  rz->Signal(SIGKILL);
  rz->Wait(kDeadlineMs);
  line.Type(std::string(5, '\x18'));
  return underWay;
}

// The moved count of the last progress line in `console`, and whether that line gives the
// huge file's whole size; nullopt when the console shows no progress line.
struct ShownProgress {
  uint64_t done = 0;
  bool totalRight = false;
};
std::optional<ShownProgress> LastProgress(const std::string& console) {
  const std::string start = "\rPLAYER3.RST: ";
  size_t at = console.rfind(start);
  if (at == std::string::npos) return std::nullopt;
  std::string line = console.substr(at + start.size(), console.find('\x1b', at) - at);
  ShownProgress shown;
  shown.done = std::stoull(line);
  shown.totalRight = line.find(std::string(" of ") + kHugeSizeText + " bytes, ") !=
                     std::string::npos;
  return shown;
}

// A result file of over 4 GiB is sent as the regular file it is, and the SysOp's console
// shows its whole size in the progress line, from the first line to the one after the
// caller's cancel.
TEST(DszDownload, AResultFileOfOver4GiBShowsItsWholeSizeInTheProgressLine) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  WriteHugeResultFile(node);
  TemporaryDirectory caller;
  PseudoTerminal console(25, 100);
  ChildOptions options = TransferOptions(node);
  options.directory = node.directory.Path();
  options.terminal = console.SlavePath();
  ChildProcess dsz({BuiltProgram("dsz"), "port", "1", "speed", "38400", "ha", "on", "est", "0",
                    "38400", "sz", "C:\\GAME\\PLAYER3.RST"},
                   options);
  ASSERT_TRUE(console.WaitFor(std::string(" of ") + kHugeSizeText + " bytes, ", kDeadlineMs))
      << console.Output() << node.directory.Read("messages");
  ASSERT_TRUE(CancelOnceUnderWay(node.caller, caller)) << node.directory.Read("messages");
  EXPECT_EQ(dsz.Wait(kDeadlineMs), 3) << node.directory.Read("messages");
  console.ReadQuiet(200, 2000);

  std::optional<ShownProgress> last = LastProgress(console.Output());
  ASSERT_TRUE(last) << console.Output();
  EXPECT_TRUE(last->totalRight) << console.Output();
  EXPECT_GT(last->done, 0u) << console.Output();
  EXPECT_LT(last->done, kHugeSize) << console.Output();
  EXPECT_NE(node.directory.Read("messages").find("dsz: the caller cancelled the transfer"),
            std::string::npos)
      << node.directory.Read("messages");
}

// The door's visit log gives the whole size of a result file of over 4 GiB at the end of
// its download.
TEST(DszDownload, TheVisitLogGivesTheWholeSizeOfAResultFileOfOver4GiB) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  DoorNode node;
  WriteHugeResultFile(node);
  TemporaryDirectory caller;
  ChildOptions options = TransferOptions(node);
  options.environment["TARVOLIN_LOG"] = node.directory.Path() + "/TARVOLIN.LOG";
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, options, "d", &door));
  ASSERT_TRUE(CancelOnceUnderWay(node.caller, caller)) << node.directory.Read("messages");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  std::string log = node.directory.Read("TARVOLIN.LOG");
  EXPECT_NE(log.find(std::string("download ended ") + kHugeSizeText + " bytes "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" cancelled\n"), std::string::npos) << log;
}

TEST(DszDownload, AMissingResultFileEndsTheDoorNormally) {
  DoorNode node;
  node.directory.Write("GAME/PLAYER4.RST", "another player's");
  std::unique_ptr<ChildProcess> door;
  ASSERT_TRUE(PressAtTheMenu(node, TransferOptions(node), "D", &door));
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_NE(node.directory.Read("messages").find(
                "dsz: no result file to send: C:\\GAME\\PLAYER3.RST (" + node.directory.Path() +
                "/GAME/PLAYER3.RST) does not exist\n"),
            std::string::npos)
      << node.directory.Read("messages");
  size_t menuEnd = node.caller.Output().size();
  node.caller.ReadQuiet(100, 1000);
  EXPECT_EQ(node.caller.Output().size(), menuEnd) << "nothing reaches the caller after the menu";
}

}  // namespace
}  // namespace tarvolin::testing

// The memory a node costs: a BBS runs a door for each caller at once, so the door waiting at
// its menu and the door with its adapter during a download stay small (resident memory read
// from /proc: VmRSS, and VmHWM, the highest it has been). The caller is the real telnet client
// on a connection a stand-in BBS has negotiated, with lrzsz's rz behind it; sz, lrzsz's own,
// is not counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/telnet_program_caller.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes
constexpr long long kMostAtTheMenuKb = 4 * 1024;
constexpr long long kMostInATransferKb = 8 * 1024;

// The sanitizers' shadow memory and quarantine make every program far larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(DoorMemory, AtTheMenuAndWithTheAdapterDuringADownload) {
  if (kProgramsEmulated) GTEST_SKIP() << "under the emulator the memory is the emulator's";
  if (kSanitized) GTEST_SKIP() << "the sanitizers add memory of their own";
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  if (!TelnetProgramCaller::Available()) GTEST_SKIP() << "telnet or socat is not installed";
  std::mt19937 random(27);
  // Long enough a transfer that the figures are read many times while it runs.
  std::string bytes(8 * 1024 * 1024, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  DoorNode node;
  node.directory.Write("GAME/PLAYER3.RST", bytes);
  TemporaryDirectory caller;
  TelnetProgramCaller client;
  std::unique_ptr<ChildProcess> door = node.StartDoor(TransferOptionsOn(node, client.ServerFd()));
  const std::string menuEnd = "Q) Quit back to BBS\r\n\r";
  ASSERT_NE(ReadUntil(client.TerminalFd(), menuEnd, kDeadlineMs).find(menuEnd), std::string::npos);
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  EXPECT_LE(StatusFigure(door->Pid(), "VmRSS"), kMostAtTheMenuKb) << "kB at the menu";

  ASSERT_EQ(write(client.TerminalFd(), "d", 1), 1);
  std::unique_ptr<ChildProcess> rz =
      StartPeer(client.TerminalFd(), {"rz", "--binary"}, caller.Path());
  // The highest figures read while the transfer runs; the adapter's once it has started.
  long long doorPeak = 0, adapterPeak = 0;
  int adapter = -1;
  while (rz->Running()) {
    for (int each : adapter < 0 ? DescendantsOf(door->Pid()) : std::vector<int>{}) {
      if (ProcessName(each) == "dsz") adapter = each;
    }
    doorPeak = std::max(doorPeak, StatusFigure(door->Pid(), "VmHWM"));
    if (adapter > 0) adapterPeak = std::max(adapterPeak, StatusFigure(adapter, "VmHWM"));
    usleep(1000);
  }
  EXPECT_EQ(rz->Wait(kDeadlineMs), 0);
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  EXPECT_TRUE(caller.Read("PLAYER3.RST") == bytes) << "the file arrived changed";
  EXPECT_GT(adapterPeak, 0) << "the adapter was seen";
  EXPECT_LE(doorPeak + adapterPeak, kMostInATransferKb)
      << "kB: the door " << doorPeak << ", the adapter " << adapterPeak;
}

}  // namespace
}  // namespace tarvolin::testing

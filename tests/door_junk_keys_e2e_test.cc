// A caller who sends a megabyte of bytes that are no menu key before pressing D: the real door,
// on a pseudo-terminal and on a Telnet connection on 127.0.0.1, reads them through in far
// fewer read calls than bytes (counted with strace), takes the D as the answer, and the real
// adapter then sends the file to the caller's rz. The junk holds runs of five CAN bytes, a
// ZModem sender's cancel: had any of it reached the adapter, the transfer would end there.
// Skipped where strace is not installed or may not trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/process_tree.h"
#include "tests/telnet_client_relay.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 30000;  // far beyond what it takes, even traced
constexpr size_t kJunkBytes = 1 << 20;
// Far more than bulk reads need (the queue's 512 bytes a call, the door's start and a few
// calls that find nothing), far fewer than one call for each byte.
constexpr size_t kMostReadCalls = kJunkBytes / 100;

// Every byte value but d, D, u, U, q and Q, then a cancel, over and over.
std::string Junk() {
  std::string block;
  for (int value = 0; value < 256; ++value) {
    if (std::string("dDuUqQ").find(static_cast<char>(value)) == std::string::npos) {
      block += static_cast<char>(value);
    }
  }
  block += std::string(5, '\x18');
  std::string junk;
  while (junk.size() < kJunkBytes) junk += block;
  junk.resize(kJunkBytes);
  return junk;
}

// The door's own read and recvfrom calls in an strace log of it alone.
size_t ReadCallsIn(const std::string& log) {
  std::istringstream lines(log);
  size_t calls = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("read(") || line.starts_with("recvfrom(")) ++calls;
  }
  return calls;
}

void WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_TRUE(n > 0 || errno == EINTR) << "the caller's side took nothing";
    if (n > 0) done += static_cast<size_t>(n);
  }
}

TEST(DoorJunkKeys, AMegabyteOfJunkAtTheMenuIsReadInBulkAndNoneOfItReachesTheTransfer) {
  if (LrzszProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  std::string strace = ProgramOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  if (kProgramsEmulated) GTEST_SKIP() << "under the emulator the system calls are the emulator's";
  const std::string junk = Junk();
  std::string result;
  for (int value = 0; value < 64 * 1024; ++value) result += static_cast<char>(value * 7 % 256);

  for (bool telnet : {false, true}) {
    const char* name = telnet ? "Telnet" : "PseudoTerminal";
    DoorNode node;
    TemporaryDirectory caller;
    node.directory.Write("GAME/PLAYER3.RST", result);
    LoopbackConnection connection;
    std::unique_ptr<TelnetClientRelay> client;
    ChildOptions options =
        telnet ? TransferOptionsOn(node, connection.ServerFd()) : TransferOptions(node);
    // A leak check cannot run in a traced process: in the sanitizer build it would fail the run.
    options.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    if (telnet) client = std::make_unique<TelnetClientRelay>(connection.ClientFd(), true);
    const std::string log = node.directory.Path() + "/calls";
    ChildProcess traced({strace, "-qq", "-e", "trace=read,recvfrom", "-o", log, "--",
                         BuiltProgram("tarvolin")},
                        options);
    const std::string menuEnd = "Q) Quit back to BBS\r\n\r";
    bool menu = telnet ? ReadUntil(client->ProgramFd(), menuEnd, kDeadlineMs).find(menuEnd) !=
                             std::string::npos
                       : node.caller.WaitFor(menuEnd, kDeadlineMs);
    if (!menu) {
      int status = traced.Wait(kDeadlineMs);
      if (!node.directory.Exists("calls") || node.directory.Read("calls").empty()) {
        GTEST_SKIP() << "strace may not trace here (exit " << status << ")";
      }
      FAIL() << name << ": no menu";
    }
    std::vector<int> below = DescendantsOf(traced.Pid());
    ASSERT_EQ(below.size(), 1u) << name;
    ASSERT_TRUE(WaitUntilInKeyWait(below[0], kDeadlineMs)) << name;

    WriteAll(telnet ? client->ProgramFd() : node.caller.MasterFd(), junk + "d");
    const std::string sessionStart = "**\x18" "B";
    ASSERT_TRUE(telnet ? ReadUntil(client->ProgramFd(), sessionStart, kDeadlineMs)
                                 .find(sessionStart) != std::string::npos
                       : WaitForSessionStart(node.caller, kDeadlineMs))
        << name << ": " << node.directory.Read("messages");
    std::unique_ptr<ChildProcess> rz =
        telnet ? StartPeer(client->ProgramFd(), {"rz", "--binary"}, caller.Path())
               : StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
    EXPECT_EQ(rz->Wait(kDeadlineMs), 0) << name;
    EXPECT_EQ(traced.Wait(kDeadlineMs), 0) << name;

    EXPECT_TRUE(caller.Read("PLAYER3.RST") == result) << name << ": the file arrived changed";
    EXPECT_TRUE(AdapterReportsDone(node.directory.Read("messages"), "sent", "PLAYER3.RST",
                                   result.size()))
        << name << ": " << node.directory.Read("messages");
    size_t calls = ReadCallsIn(node.directory.Read("calls"));
    EXPECT_LT(calls, kMostReadCalls) << name << ": read calls for " << kJunkBytes << " bytes";
    RecordProperty(std::string(name) + "_read_calls", static_cast<int>(calls));
  }
}

}  // namespace
}  // namespace tarvolin::testing

// A caller on Telnet that sends requests as fast as the connection takes them and never reads
// the answers: the door at the menu and the adapter during a transfer hold their memory, stop
// reading instead, and still end the visit as usual. The caller is a real TCP connection on
// 127.0.0.1; the adapter is the real one, run by the door for D.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/telnet_peer.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

using namespace std::string_literals;

constexpr int kDeadlineMs = 30000;  // far beyond what any of these takes
constexpr int kCallerFd = 7;        // where the door finds the caller's socket
// Far more than a connection's buffers hold: without a bound, what the door or the adapter
// keeps of its answers grows by as much.
constexpr size_t kFloodBytes = 64 * 1024 * 1024;
// How much a program's memory may grow while it is flooded: a generous margin over what its
// bounded queues need, far below what the flood would pile up.
constexpr long long kMostGrowthKb = 16 * 1024;

const std::string kDoUnknown = "\xff\xfd\x63";                 // IAC DO 99
const std::string kBinaryToggle = "\xff\xfe\x00\xff\xfd\x00"s;  // IAC DONT BINARY, IAC DO BINARY

// Sends `request` over and over on `fd` without reading anything, until kFloodBytes have gone
// or the connection has taken nothing for a second (the other end has stopped reading).
// `watch` is called after every piece sent. Returns the rest of a request sent in part, which
// is to go before anything else.
std::string FloodWithoutReading(int fd, const std::string& request,
                                const std::function<void()>& watch) {
  std::string requests;
  while (requests.size() < 64 * 1024) requests += request;
  size_t sent = 0;
  while (sent < kFloodBytes) {
    size_t start = sent % request.size();  // a piece sent in part goes on where it stopped
    ssize_t n = send(fd, requests.data() + start, requests.size() - request.size(),
                     MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      watch();
      continue;
    }
    EXPECT_TRUE(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) << "the connection failed";
    struct pollfd poller = {fd, POLLOUT, 0};
    if (n >= 0 || poll(&poller, 1, 1000) == 0) break;
  }
  return sent % request.size() == 0 ? "" : request.substr(sent % request.size());
}

// Reads and drops what comes on `fd` while it sends `keys` once there is room for them, until
// `ended` says so or the deadline passes.
void ReadWhileTyping(int fd, const std::string& keys, const std::function<bool()>& ended) {
  bool typed = false;
  for (long long deadline = NowMs() + kDeadlineMs; !ended() && NowMs() < deadline;) {
    struct pollfd poller = {fd, static_cast<short>(POLLIN | (typed ? 0 : POLLOUT)), 0};
    poll(&poller, 1, 100);
    char buffer[65536];
    if (poller.revents & POLLIN) recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (!typed && (poller.revents & POLLOUT)) {
      typed = send(fd, keys.data(), keys.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
              static_cast<ssize_t>(keys.size());
    }
  }
}

struct Caller {
  DoorNode node;
  LoopbackConnection connection;
  int fd = connection.TakeClientFd();
  TelnetPeer peer{fd, {}};  // agrees to what the door asks; owns fd
  std::unique_ptr<ChildProcess> door;

  // Starts the door on the connection with `environment`; true once the peer has the menu and
  // the door waits for a key (a poll with no time-out, or one of more than a second: the
  // inactivity limit, which the door's other waits at the menu never reach).
  bool AtTheMenu(const std::map<std::string, std::string>& environment) {
    ChildOptions options = TransferOptions(node);
    options.environment["TARVOLIN_COM1"] = "telnet:" + std::to_string(kCallerFd);
    for (const auto& [name, value] : environment) options.environment[name] = value;
    options.inherited[kCallerFd] = connection.ServerFd();
    options.errorFile = node.directory.Path() + "/local-screen";
    options.outputFile.clear();
    door = node.StartDoor(options);
    return peer.WaitFor(MenuBytes(false), kDeadlineMs) &&
           WaitUntilInPoll(door->Pid(), kDeadlineMs, [](const std::string& timeout) {
             unsigned long long ms = std::strtoull(timeout.c_str(), nullptr, 16);
             return ms > 1000;  // -1 shows as 0xffffffff
           });
  }
};

// At the menu: the door's memory stays put under requests it answers (refusals, and toggles of
// an option it agrees to); afterwards the caller who reads again is heard (q), and the one who
// never does is ended by the inactivity limit.
TEST(CallerFlood, TheDoorAtTheMenuHoldsItsMemoryAndStillEnds) {
  struct Case {
    const char* name;
    const std::string& request;
    bool readsAfterwards;  // then types q; else the inactivity limit ends the door
  } cases[] = {
      {"RefusedRequestsThenQ", kDoUnknown, true},
      {"BinaryTogglesThenQ", kBinaryToggle, true},
      {"RefusedRequestsNeverRead", kDoUnknown, false},
  };
  for (const Case& c : cases) {
    Caller caller;
    ASSERT_TRUE(caller.AtTheMenu({{"TARVOLIN_IDLE_SECONDS", c.readsAfterwards ? "0" : "2"}}))
        << c.name;
    int pid = caller.door->Pid();
    long long before = StatusFigure(pid, "VmRSS");
    long long most = before;
    std::string rest = FloodWithoutReading(
        caller.fd, c.request, [&] { most = std::max(most, StatusFigure(pid, "VmRSS")); });
    EXPECT_LT(most - before, kMostGrowthKb) << c.name << ": grew from " << before << " KiB";

    if (c.readsAfterwards) {
      ReadWhileTyping(caller.fd, rest + "q", [&] { return !caller.door->Running(); });
    }
    EXPECT_EQ(caller.door->Wait(kDeadlineMs), 0) << c.name;
    bool idle = caller.node.directory.Read("local-screen").find("No key from the caller") !=
                std::string::npos;
    EXPECT_EQ(idle, !c.readsAfterwards) << c.name;
  }
}

// During a download: the caller pressed D and floods the adapter instead of running rz. The
// adapter's memory stays put; its inactivity limit ends the transfer and the door then ends.
TEST(CallerFlood, TheAdapterDuringATransferHoldsItsMemoryAndStillEnds) {
  if (LrzszProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
  Caller caller;
  caller.node.directory.Write("GAME/PLAYER3.RST", std::string(100000, 'r'));
  ASSERT_TRUE(caller.AtTheMenu({{"TARVOLIN_DSZ_IDLE_SECONDS", "3"}}));
  caller.peer.Type("d");
  int adapter = -1;
  for (long long deadline = NowMs() + kDeadlineMs; adapter < 0 && NowMs() < deadline;) {
    for (int pid : DescendantsOf(caller.door->Pid())) {
      if (ProcessName(pid) == "dsz") adapter = pid;
    }
    usleep(2000);
  }
  ASSERT_GT(adapter, 0) << "the door ran the adapter";
  long long before = StatusFigure(adapter, "VmRSS");
  long long most = before;
  FloodWithoutReading(caller.fd, kDoUnknown,
                      [&] { most = std::max(most, StatusFigure(adapter, "VmRSS")); });
  EXPECT_LT(most - before, kMostGrowthKb) << "grew from " << before << " KiB";

  EXPECT_EQ(caller.door->Wait(kDeadlineMs), 0);
  const std::string local = caller.node.directory.Read("local-screen");
  EXPECT_NE(local.find("the transfer was ended"), std::string::npos) << local;
}

}  // namespace
}  // namespace tarvolin::testing

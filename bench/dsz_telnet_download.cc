// A download of 2 MB and of 20 MB on a caller's Telnet connection over TCP on 127.0.0.1,
// through the adapter and through the door and the adapter, against lrzsz alone. Through the
// adapter: the built dsz on telnet:N (the door's negotiated state handed over) runs sz behind
// its relay. Through the door: the built door on telnet:N, at its key wait, gets D and starts
// the adapter itself. Alone: sz behind a bare relay that copies its socket pair to the
// connection, doubling FFh and nothing else, the two in a process of their own
// (bench/bare_iac_sender), as the adapter runs sz; sz with its default options (1 KiB
// subpackets), and for 20 MB also with the adapter's (`--try-8k`). On the caller's side each
// time rz behind the tests' Telnet client (telnet_client_relay.h), started as a caller's
// terminal program starts it: once the sender's first header has come (an rz started before
// its sender is up costs lrzsz tens of milliseconds of retries, by chance). Each iteration
// times one whole transfer, from the start of dsz or the bare sender (or the caller's D) until
// rz has ended; the connection, its negotiation and the door's start and menu are not timed.
// The ratios to the bare relay are what the relay costs, and the door's and the adapter's own
// starts (a few milliseconds). Each also counts the CPU time (user + system) the transfer cost
// the sending side, in the counter cpu_s: the door (its own CPU time at the menu taken off),
// the adapter and sz; the adapter and sz; or sz and the bare relay. The caller's side is in
// none. Run by hand, on a quiet machine (the spread of single runs is wide):
//   build/tarvolin_benchmarks --benchmark_filter=TelnetDownload
// and for the 20 MB download both ways, interleaved:
//   build/tarvolin_benchmarks
//     --benchmark_filter='TelnetDownload(ThroughTheDoorAndTheAdapter|WithABareRelayIn8KiBSubpackets)/20000000'
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "bench/tree_cpu.h"
#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/pseudo_terminal.h"
#include "tests/telnet_client_relay.h"
#include "tests/telnet_door_side.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int64_t kSmallFile = 2 * 1024 * 1024;
constexpr int64_t kLargeFile = 20 * 1000 * 1000;
constexpr int kDeadlineMs = 60000;

std::string FileBytes(int64_t size) {
  std::mt19937 random(13);
  std::string bytes(static_cast<size_t>(size), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The CPU seconds per iteration of `total`, as a counter.
benchmark::Counter CpuPerIteration(double total) {
  return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

// A connection as Telnet servers set theirs up: small writes go at once (TCP_NODELAY), so
// that ZModem's short headers do not wait for the other end's delayed ACK, which on
// loopback adds about 40 ms to some of the exchanges of either variant by chance.
void NoDelay(const LoopbackConnection& connection) {
  int on = 1;
  setsockopt(connection.ServerFd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The sender's first header (ZRQINIT), on which a terminal program starts its receiver.
const char kSendersRequest[] = "**\x18" "B00000000000000\r\x8a\x11";

// The caller's rz into `caller`, started once the sender has asked for a receiver on `client`,
// as a terminal program does: the request is taken off the line, rz starts with its ZRINIT.
std::unique_ptr<ChildProcess> StartRzWhenAsked(const TemporaryDirectory& caller,
                                               const TelnetClientRelay& client) {
  ReadUntil(client.ProgramFd(), kSendersRequest, kDeadlineMs);
  ChildOptions options;
  options.directory = caller.Path();
  options.lineFd = client.ProgramFd();
  options.errorFile = "/dev/null";
  return std::make_unique<ChildProcess>(std::vector<std::string>{LrzszProgram("rz"), "--binary"},
                                        options);
}

void BM_TelnetDownloadThroughTheAdapter(benchmark::State& state) {
  const std::string bytes = FileBytes(state.range(0));
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", bytes);
    TemporaryDirectory caller;
    LoopbackConnection connection;
    NoDelay(connection);
    TelnetClientRelay client(connection.ClientFd(), true);
    std::string telnetState = NegotiateAsTheDoor(connection.ServerFd(), true);
    ChildOptions options = TransferOptionsOn(node, connection.ServerFd());
    options.environment["TARVOLIN_TELNET_STATE"] = telnetState;
    state.ResumeTiming();

    ChildProcess dsz({BuiltProgram("dsz"), "port", "1", "speed", "2400", "ha", "on", "est", "0",
                      "9600", "sz", "C:\\GAME\\PLAYER3.RST"},
                     options);
    int received = StartRzWhenAsked(caller, client)->Wait(kDeadlineMs);

    state.PauseTiming();
    TreeCpu tree = WaitForTreeCpu(dsz, kDeadlineMs);
    if (received != 0 || tree.exitCode != 0) state.SkipWithError("transfer failed");
    if (caller.Read("PLAYER3.RST") != bytes) state.SkipWithError("the file arrived changed");
    cpu += tree.seconds;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["cpu_s"] = CpuPerIteration(cpu);
}

void BM_TelnetDownloadThroughTheDoorAndTheAdapter(benchmark::State& state) {
  const std::string bytes = FileBytes(state.range(0));
  const std::string menuEnd = "Q) Quit back to BBS\r\n\r";
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", bytes);
    TemporaryDirectory caller;
    LoopbackConnection connection;
    NoDelay(connection);
    TelnetClientRelay client(connection.ClientFd(), true);
    ChildOptions options = TransferOptionsOn(node, connection.ServerFd());
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    if (ReadUntil(client.ProgramFd(), menuEnd, kDeadlineMs).find(menuEnd) == std::string::npos ||
        !WaitUntilInKeyWait(door->Pid(), kDeadlineMs)) {
      state.SkipWithError("the door did not reach its key wait");
      break;
    }
    double cpuAtTheMenu = OwnCpuSeconds(door->Pid());
    state.ResumeTiming();

    if (write(client.ProgramFd(), "d", 1) != 1) state.SkipWithError("the key was not sent");
    int received = StartRzWhenAsked(caller, client)->Wait(kDeadlineMs);

    state.PauseTiming();
    TreeCpu tree = WaitForTreeCpu(*door, kDeadlineMs);
    if (received != 0 || tree.exitCode != 0) state.SkipWithError("transfer failed");
    if (caller.Read("PLAYER3.RST") != bytes) state.SkipWithError("the file arrived changed");
    cpu += tree.seconds - cpuAtTheMenu;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["cpu_s"] = CpuPerIteration(cpu);
}

void DownloadWithABareRelay(benchmark::State& state, const std::vector<std::string>& szOptions) {
  const std::string bytes = FileBytes(state.range(0));
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TemporaryDirectory sender;
    sender.Write("PLAYER3.RST", bytes);
    TemporaryDirectory caller;
    LoopbackConnection connection;
    NoDelay(connection);
    TelnetClientRelay client(connection.ClientFd(), true);
    NegotiateAsTheDoor(connection.ServerFd(), true);
    ChildOptions options;
    options.directory = sender.Path();
    options.inherited[3] = connection.ServerFd();
    options.errorFile = "/dev/null";
    std::vector<std::string> arguments = {TARVOLIN_BARE_IAC_SENDER, "3", LrzszProgram("sz")};
    arguments.insert(arguments.end(), szOptions.begin(), szOptions.end());
    arguments.push_back("PLAYER3.RST");
    state.ResumeTiming();

    ChildProcess sz(arguments, options);
    int received = StartRzWhenAsked(caller, client)->Wait(kDeadlineMs);

    state.PauseTiming();
    TreeCpu tree = WaitForTreeCpu(sz, kDeadlineMs);
    if (received != 0 || tree.exitCode != 0) state.SkipWithError("transfer failed");
    if (caller.Read("PLAYER3.RST") != bytes) state.SkipWithError("the file arrived changed");
    cpu += tree.seconds;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["cpu_s"] = CpuPerIteration(cpu);
}

void BM_TelnetDownloadWithABareRelay(benchmark::State& state) {
  DownloadWithABareRelay(state, {"--binary"});
}

void BM_TelnetDownloadWithABareRelayIn8KiBSubpackets(benchmark::State& state) {
  DownloadWithABareRelay(state, {"--binary", "--try-8k"});
}

BENCHMARK(BM_TelnetDownloadThroughTheAdapter)
    ->Arg(kSmallFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TelnetDownloadThroughTheDoorAndTheAdapter)
    ->Arg(kSmallFile)
    ->Arg(kLargeFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TelnetDownloadWithABareRelay)
    ->Arg(kSmallFile)
    ->Arg(kLargeFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TelnetDownloadWithABareRelayIn8KiBSubpackets)
    ->Arg(kLargeFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tarvolin::testing

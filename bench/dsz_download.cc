// A download of 2 MB and of 20 MB through the door against lrzsz alone. Through the door: the
// caller presses D, the door lends its line to DSZ (the built dsz adapter, found on PATH),
// whose sz runs behind the adapter's relay to the line's pseudo-terminal; rz receives on the
// master side. Alone: sz on the slave side of the same kind of pseudo-terminal, rz on its
// master. Each iteration times one whole transfer, from the key (or from sz's start) until rz
// has ended; the door's start and its menu are not timed. Alone, sz runs twice: with lrzsz's
// default subpackets (1 KiB), and with the adapter's own options (`--try-8k`, subpackets of up
// to 8 KiB), so that what the door, the adapter and its relay add is seen apart from what the
// larger subpackets do on a pseudo-terminal. Each also counts the CPU time (user + system) a
// transfer cost its side, in the counter cpu_s: through the door, that of the door, the adapter
// and its sz from the key on (the door's own CPU time at the menu taken off); alone, sz's. rz's
// is in neither. Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter='^BM_Download'
// and for the CPU time of the 20 MB download both ways, interleaved:
//   build/tarvolin_benchmarks --benchmark_filter='^BM_Download(ThroughTheDoor|WithLrzszAloneIn8KiBSubpackets)/20000000'
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/door_at_the_menu.h"
#include "bench/tree_cpu.h"
#include "tests/door_node.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int64_t kSmallFile = 2 * 1024 * 1024;
constexpr int64_t kLargeFile = 20 * 1000 * 1000;
constexpr int kDeadlineMs = 60000;

std::string FileBytes(int64_t size) {
  std::mt19937 random(11);
  std::string bytes(static_cast<size_t>(size), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

void CheckReceived(benchmark::State& state, const TemporaryDirectory& caller,
                   const std::string& name, const std::string& bytes) {
  if (caller.Read(name) != bytes) state.SkipWithError("the file did not arrive intact");
}

// The CPU seconds per iteration of `total`, as a counter.
benchmark::Counter CpuPerIteration(double total) {
  return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

void BM_DownloadThroughTheDoor(benchmark::State& state) {
  const std::string bytes = FileBytes(state.range(0));
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DoorNode node;
    node.directory.Write("GAME/player3.rst", bytes);
    TemporaryDirectory caller;
    std::unique_ptr<ChildProcess> door = StartDoorAtTheMenu(node, TransferOptions(node));
    if (!door) {
      state.SkipWithError("no menu");
      break;
    }
    double cpuAtTheMenu = OwnCpuSeconds(door->Pid());
    state.ResumeTiming();

    node.caller.Type("d");
    WaitForSessionStart(node.caller, kDeadlineMs);
    std::unique_ptr<ChildProcess> rz =
        StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
    int received = rz->Wait(kDeadlineMs);

    state.PauseTiming();
    TreeCpu tree = WaitForTreeCpu(*door, kDeadlineMs);
    if (received != 0 || tree.exitCode != 0) state.SkipWithError("transfer failed");
    CheckReceived(state, caller, "player3.rst", bytes);
    cpu += tree.seconds - cpuAtTheMenu;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["cpu_s"] = CpuPerIteration(cpu);
}

void DownloadWithLrzszAlone(benchmark::State& state, const std::vector<std::string>& szOptions) {
  const std::string bytes = FileBytes(state.range(0));
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PseudoTerminal line;
    TemporaryDirectory sender;
    TemporaryDirectory caller;
    sender.Write("player3.rst", bytes);
    ChildOptions options;
    options.directory = sender.Path();
    options.terminal = line.SlavePath();
    options.errorFile = "/dev/null";
    state.ResumeTiming();

    std::vector<std::string> arguments = {LrzszProgram("sz")};
    arguments.insert(arguments.end(), szOptions.begin(), szOptions.end());
    arguments.push_back("player3.rst");
    ChildProcess sz(arguments, options);
    WaitForSessionStart(line, kDeadlineMs);
    std::unique_ptr<ChildProcess> rz =
        StartPeer(line, {"rz", "--binary"}, caller.Path(), "/dev/null");
    int received = rz->Wait(kDeadlineMs);

    state.PauseTiming();
    TreeCpu tree = WaitForTreeCpu(sz, kDeadlineMs);
    if (received != 0 || tree.exitCode != 0) state.SkipWithError("transfer failed");
    CheckReceived(state, caller, "player3.rst", bytes);
    cpu += tree.seconds;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["cpu_s"] = CpuPerIteration(cpu);
}

void BM_DownloadWithLrzszAlone(benchmark::State& state) {
  DownloadWithLrzszAlone(state, {"--binary"});
}

void BM_DownloadWithLrzszAloneIn8KiBSubpackets(benchmark::State& state) {
  DownloadWithLrzszAlone(state, {"--binary", "--try-8k"});
}

BENCHMARK(BM_DownloadThroughTheDoor)
    ->Arg(kSmallFile)
    ->Arg(kLargeFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DownloadWithLrzszAlone)
    ->Arg(kSmallFile)
    ->Arg(kLargeFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DownloadWithLrzszAloneIn8KiBSubpackets)
    ->Arg(kLargeFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tarvolin::testing

// A 20 MB upload through the door against lrzsz alone, on a pseudo-terminal. Through the door:
// the caller presses U, the door lends its line to DSZ (the built dsz adapter, found on PATH),
// whose rz runs behind the adapter's relay. Alone: rz, with the adapter's options, on the slave
// side of the same kind of pseudo-terminal. The caller's side is the same in both: sz
// (`--binary`) behind the tests' relay to the master side (caller_line_tap.h), on a socket pair,
// so that its closing "OO" is not lost to its own flush as it ends (rz alone would wait 30 s
// for it), started as a terminal program starts it: once the receiver's first header has come.
// Each iteration times one whole transfer, from the key (or from rz's start) until both ends
// have ended; the door's start and its menu are not timed. Each also counts the CPU time (user
// + system) of the receiving side in the counter cpu_s: the door (its own CPU time at the menu
// taken off), the adapter and its rz; or rz alone. The caller's side is in neither. The counter
// sleeps counts the times the same processes slept (voluntary context switches). Run by
// hand, the two interleaved:
//   build/tarvolin_benchmarks --benchmark_filter='^BM_Upload(ThroughTheDoor|WithLrzszAlone)'
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/door_at_the_menu.h"
#include "bench/tree_cpu.h"
#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int64_t kFileBytes = 20 * 1000 * 1000;
constexpr int kDeadlineMs = 60000;

std::string FileBytes() {
  std::mt19937 random(29);
  std::string bytes(static_cast<size_t>(kFileBytes), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The bytes moved, and the receiving side's CPU seconds `cpu` and sleeps `sleeps` per iteration.
void Report(benchmark::State& state, double cpu, long sleeps) {
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["sleeps"] =
      benchmark::Counter(static_cast<double>(sleeps), benchmark::Counter::kAvgIterations);
}

void BM_UploadThroughTheDoor(benchmark::State& state) {
  const std::string bytes = FileBytes();
  TemporaryDirectory caller;
  caller.Write("moves.trn", bytes);
  double cpu = 0;
  long sleeps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
    std::unique_ptr<ChildProcess> door = StartDoorAtTheMenu(node, TransferOptions(node));
    if (!door) {
      state.SkipWithError("no menu");
      break;
    }
    double cpuAtTheMenu = OwnCpuSeconds(door->Pid());
    state.ResumeTiming();

    node.caller.Type("u");
    WaitForSessionStart(node.caller, kDeadlineMs);
    CallerLineTap tap(node.caller.MasterFd(), CallerLineTap::SendersEnd::kPassed);
    std::unique_ptr<ChildProcess> sz =
        StartPeer(tap.ProgramFd(), {"sz", "--binary", "moves.trn"}, caller.Path());
    int sent = sz->Wait(kDeadlineMs);
    TreeCpu tree = WaitForTreeCpu(*door, kDeadlineMs);

    state.PauseTiming();
    cpu += tree.seconds - cpuAtTheMenu;
    sleeps += tree.switches;
    if (sent != 0 || tree.exitCode != 0) {
      state.SkipWithError("transfer failed");
      break;
    }
    if (node.directory.Read("GAME/PLAYER3.TRN") != bytes) {
      state.SkipWithError("the file did not arrive intact");
      break;
    }
    state.ResumeTiming();
  }
  Report(state, cpu, sleeps);
}

void BM_UploadWithLrzszAlone(benchmark::State& state) {
  const std::string bytes = FileBytes();
  TemporaryDirectory caller;
  caller.Write("moves.trn", bytes);
  double cpu = 0;
  long sleeps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PseudoTerminal line;
    TemporaryDirectory receiver;
    ChildOptions options;
    options.directory = receiver.Path();
    options.terminal = line.SlavePath();
    options.errorFile = "/dev/null";
    options.environment["LC_ALL"] = "C";
    state.ResumeTiming();

    ChildProcess rz({LrzszProgram("rz"), "--binary", "--restricted", "--rename"}, options);
    WaitForSessionStart(line, kDeadlineMs);
    CallerLineTap tap(line.MasterFd(), CallerLineTap::SendersEnd::kPassed);
    std::unique_ptr<ChildProcess> sz =
        StartPeer(tap.ProgramFd(), {"sz", "--binary", "moves.trn"}, caller.Path());
    int sent = sz->Wait(kDeadlineMs);
    TreeCpu tree = WaitForTreeCpu(rz, kDeadlineMs);

    state.PauseTiming();
    cpu += tree.seconds;
    sleeps += tree.switches;
    if (sent != 0 || tree.exitCode != 0) {
      state.SkipWithError("transfer failed");
      break;
    }
    if (receiver.Read("moves.trn") != bytes) {
      state.SkipWithError("the file did not arrive intact");
      break;
    }
    state.ResumeTiming();
  }
  Report(state, cpu, sleeps);
}

BENCHMARK(BM_UploadThroughTheDoor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadWithLrzszAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarvolin::testing

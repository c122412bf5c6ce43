// What a flood of bytes that are no menu key costs the door: at the menu the caller sends 8 MiB
// of them (a paste, line noise, a program gone wrong on the caller's side), then q. The real
// door runs on a pseudo-terminal, or on a Telnet connection on 127.0.0.1 whose client (the
// tests' Telnet peer) agrees to what the door asks. Each iteration times one flood, from its
// first byte written to the door's end, and counts over that time the door's read and recvfrom
// calls (read_calls, from the kernel's tracepoints, which do not slow the door as strace
// would) and its CPU time (cpu_s, user + system, what it had used at the menu taken off).
// With door:0 the door built here runs; with door:1 the one TARVOLIN_BASELINE_DOOR names, such
// as a door built from an earlier commit, for the two side by side in one run. Run by hand, as
// root (the tracepoints need it):
//   TARVOLIN_BASELINE_DOOR=/path/to/earlier/tarvolin build-rel/tarvolin_benchmarks
//     --benchmark_filter=JunkKeys --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/node_caller.h"
#include "bench/system_call_count.h"
#include "bench/tree_cpu.h"
#include "tests/door_node.h"

namespace tarvolin::testing {
namespace {

constexpr size_t kJunkBytes = 8 << 20;
constexpr int kDeadlineMs = 300000;  // a door that reads a byte a call takes about 10 s

// Printable bytes but d, D, u, U, q and Q, over and over.
std::string JunkKeys() {
  std::string block;
  for (char c = ' '; c <= '~'; ++c) {
    if (std::string("dDuUqQ").find(c) == std::string::npos) block += c;
  }
  std::string junk;
  while (junk.size() < kJunkBytes) junk += block;
  junk.resize(kJunkBytes);
  return junk;
}

void JunkKeysAtTheMenu(benchmark::State& state) {
  const bool baseline = state.range(0) != 0;
  const bool telnet = state.range(1) != 0;
  const char* named = getenv("TARVOLIN_BASELINE_DOOR");
  const std::string program = baseline ? (named ? named : "") : BuiltProgram("tarvolin");
  if (program.empty()) {
    state.SkipWithError("TARVOLIN_BASELINE_DOOR names no door to compare with");
    return;
  }
  const std::string keys = JunkKeys() + "q";
  double cpu = 0;
  double calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DoorNode node;
    ChildOptions options = node.Options();
    NodeCaller caller(node, options, telnet);
    ChildProcess door({program}, options);
    bool menu = caller.WaitFor(MenuBytes(false), 5000);
    if (!menu || !WaitUntilInKeyWait(door.Pid(), 5000)) {
      state.SkipWithError("the door did not reach its menu");
      break;
    }
    SystemCallCount count(door.Pid(), {"read", "recvfrom"});
    if (!count.Available()) {
      state.SkipWithError("the kernel does not let this program count system calls");
      break;
    }
    double cpuAtTheMenu = OwnCpuSeconds(door.Pid());
    state.ResumeTiming();

    caller.Type(keys);
    TreeCpu tree = WaitForTreeCpu(door, kDeadlineMs);

    state.PauseTiming();
    if (tree.exitCode != 0) {
      state.SkipWithError("the door did not end on the q");
      break;
    }
    calls += static_cast<double>(count.Total());
    cpu += tree.seconds - cpuAtTheMenu;
    state.ResumeTiming();
  }
  state.counters["read_calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

BENCHMARK(JunkKeysAtTheMenu)
    ->ArgNames({"door", "telnet"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

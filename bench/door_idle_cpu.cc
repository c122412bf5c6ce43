// How much of a CPU the door takes while it waits at the menu for the caller's key: the door
// runs for real on a pseudo-terminal as its caller line, and its CPU time and wake-ups are
// read from /proc over a few seconds of wall time. Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter=DoorIdle
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "bench/tree_cpu.h"
#include "tests/door_node.h"
#include "tests/process_tree.h"

namespace tarvolin::testing {
namespace {

constexpr int kIdleSeconds = 3;

double NowSeconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void DoorIdleAtTheMenu(benchmark::State& state) {
  DoorNode node;
  std::unique_ptr<ChildProcess> door = node.StartDoor();
  if (!node.caller.WaitFor(MenuBytes(false), 5000) || !WaitUntilInKeyWait(door->Pid(), 5000)) {
    state.SkipWithError("the door did not reach its menu");
    return;
  }
  double cpuShare = 0;
  double wakeUpsPerSecond = 0;
  for (auto _ : state) {
    double cpuBefore = OwnCpuSeconds(door->Pid());
    long long waitsBefore = StatusFigure(door->Pid(), "voluntary_ctxt_switches");
    double start = NowSeconds();
    sleep(kIdleSeconds);
    double wall = NowSeconds() - start;
    double cpu = OwnCpuSeconds(door->Pid()) - cpuBefore;
    long long waits = StatusFigure(door->Pid(), "voluntary_ctxt_switches") - waitsBefore;
    state.SetIterationTime(wall);
    cpuShare = cpu / wall;
    wakeUpsPerSecond = static_cast<double>(waits) / wall;
  }
  state.counters["cpu_share_percent"] = cpuShare * 100;
  state.counters["wake_ups_per_second"] = wakeUpsPerSecond;
  node.caller.Type("q");
  door->Wait(5000);
}

BENCHMARK(DoorIdleAtTheMenu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvolin::testing

// How soon the door waits for the caller's key once the menu's last byte has reached the
// caller: from that byte arriving at the caller's end (a pseudo-terminal's master, or the
// client's end of a Telnet connection on 127.0.0.1) to the door blocking in its key wait, seen
// by reading /proc/PID/syscall over and over. The goal is under 5 ms each time: the mean is
// the benchmark's time, the slowest of the runs the counter "slowest_ms". Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter=MenuToKeyWait
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "bench/node_caller.h"
#include "tests/door_node.h"

namespace tarvolin::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Whether the process `pid` now blocks in the door's key wait: poll with no time-out or one
// above 10 s (the inactivity limit).
bool InKeyWait(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, fds, count, timeout;
  file >> number >> fds >> count >> timeout;
  if (number != "7") return false;  // poll on x86-64
  unsigned long long ms = std::strtoull(timeout.c_str(), nullptr, 16);
  return ms > 10000;
}

void MenuToKeyWait(benchmark::State& state) {
  bool telnet = state.range(0) != 0;
  double slowest = 0;
  for (auto _ : state) {
    DoorNode node;
    node.caller.HoldSlaveOpen();
    ChildOptions options = node.Options();
    NodeCaller caller(node, options, telnet);
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    bool menu = caller.WaitFor(MenuBytes(false), 5000);
    Clock::time_point lastByte = Clock::now();
    if (!menu) {
      state.SkipWithError("the door did not send its menu");
      break;
    }
    while (!InKeyWait(door->Pid())) {
      if (Clock::now() - lastByte > std::chrono::seconds(5)) break;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - lastByte).count();
    state.SetIterationTime(seconds);
    slowest = std::max(slowest, seconds);
    caller.Type("q");
    if (door->Wait(5000) != 0) {
      state.SkipWithError("the door did not take its q");
      break;
    }
  }
  state.counters["slowest_ms"] = slowest * 1000;
}

BENCHMARK(MenuToKeyWait)
    ->ArgName("telnet")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace
}  // namespace tarvolin::testing

// How soon the door has its menu on the caller line: from starting the built door on a node
// (TARVOLIN.CFG, CHAIN.TXT, a pseudo-terminal as the caller line) to the last byte of the menu
// arriving there, against starting a do-nothing program (/bin/true) the same way and seeing
// it end. Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter=Start
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>

#include "tests/door_node.h"

namespace tarvolin::testing {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Blocks until `program` has ended, seen at once, and leaves it to be reaped:
// ChildProcess::Wait looks only every 5 ms, which would leave one side idle between runs.
void AwaitEnd(ChildProcess& program) {
  siginfo_t ended = {};
  waitid(P_PID, static_cast<id_t>(program.Pid()), &ended, WEXITED | WNOWAIT);
}

void StartDoorToLastMenuByte(benchmark::State& state) {
  DoorNode node;
  node.caller.HoldSlaveOpen();
  const std::string menu = MenuBytes(false);
  for (auto _ : state) {
    node.caller.ClearOutput();
    Clock::time_point start = Clock::now();
    std::unique_ptr<ChildProcess> door = node.StartDoor();
    bool menuCame = node.caller.WaitFor(menu, 5000);
    state.SetIterationTime(SecondsSince(start));
    if (!menuCame) {
      state.SkipWithError("the door did not send its menu");
      break;
    }
    // Keys typed before the door reopens the line for its key wait are dropped.
    if (!WaitUntilInKeyWait(door->Pid(), 5000)) {
      state.SkipWithError("the door did not reach its key wait");
      break;
    }
    node.caller.Type("q");
    AwaitEnd(*door);
    door->Wait(5000);
  }
}

// The baseline is started as the door is (the same fork, directory, environment and
// descriptors of a node), so that what the launcher costs counts on both sides alike.
void StartDoNothingProgram(benchmark::State& state) {
  DoorNode node;
  node.caller.HoldSlaveOpen();
  const ChildOptions options = node.Options();
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    ChildProcess program({"/bin/true"}, options);
    AwaitEnd(program);
    state.SetIterationTime(SecondsSince(start));
    if (program.Wait(5000) != 0) {
      state.SkipWithError("/bin/true did not run");
      break;
    }
  }
}

BENCHMARK(StartDoorToLastMenuByte)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartDoNothingProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

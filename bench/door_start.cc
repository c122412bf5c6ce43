// How soon the door has its menu on the caller line: from starting the built door on a node
// (TARVOLIN.CFG, CHAIN.TXT, a pseudo-terminal as the caller line) to the last byte of the menu
// arriving there, against starting a do-nothing program (/bin/true) and seeing it end. Run by
// hand:
//   build/tarvolin_benchmarks --benchmark_filter=Start
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <memory>

#include "tests/door_node.h"

extern char** environ;

namespace tarvolin::testing {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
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
    door->Wait(5000);
  }
}

void StartDoNothingProgram(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    pid_t pid = -1;
    int status = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid) {
      state.SkipWithError("/bin/true did not run");
      break;
    }
    state.SetIterationTime(SecondsSince(start));
  }
}

BENCHMARK(StartDoorToLastMenuByte)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartDoNothingProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

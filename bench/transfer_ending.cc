// A BBS ending the door while DSZ holds the line: the time from the signal to the door
// (SIGHUP, SIGTERM) or to the door's death (SIGKILL) until the last process it started is gone
// and nothing holds the line any more, with real lrzsz at both ends of a pseudo-terminal. The
// goal is 2 s. Arguments: the signal, 0 download / 1 upload, 0 stalled (the caller's program
// never started) / 1 moving (a large file under way). Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter=TransferEnding
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 60000;
constexpr size_t kLargeFileBytes = 32 << 20;

void BM_TransferEnding(benchmark::State& state) {
  const int signal = static_cast<int>(state.range(0));
  const bool upload = state.range(1) != 0;
  const bool moving = state.range(2) != 0;
  const std::string large(kLargeFileBytes, 'x');
  for (auto _ : state) {
    DoorNode node;
    TemporaryDirectory caller;
    node.directory.Write("GAME/PLAYER3.RST", moving && !upload ? large : "result");
    if (upload) caller.Write("moves.trn", large);
    std::unique_ptr<ChildProcess> door;
    if (!PressAtTheMenu(node, TransferOptions(node), upload ? "u" : "d", &door) ||
        !WaitForSessionStart(node.caller) ||
        !WaitUntil([&] { return RunsUnder(door->Pid(), upload ? "rz" : "sz"); },
                   kDeadlineMs)) {
      state.SkipWithError("the transfer did not begin");
      break;
    }
    std::unique_ptr<ChildProcess> peer;
    if (moving) {
      peer = upload ? StartPeer(node.caller, {"sz", "--binary", "moves.trn"}, caller.Path(),
                                "/dev/null")
                    : StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
      const std::string receiving = upload ? node.directory.Path() + "/GAME" : caller.Path();
      const uintmax_t before = BytesUnder(receiving);
      if (!WaitUntil([&] { return BytesUnder(receiving) > before; }, kDeadlineMs)) {
        state.SkipWithError("the file did not move");
        break;
      }
    }
    std::vector<int> started = DescendantsOf(door->Pid());
    started.push_back(door->Pid());
    long long signalledMs = NowMs();
    door->Signal(signal);
    bool gone = WaitUntilAllGone(started, node.caller.SlavePath(), kDeadlineMs);
    long long goneMs = NowMs();
    door->Wait(kDeadlineMs);
    if (!gone) {
      state.SkipWithError("something was left running or holding the line");
      break;
    }
    state.SetIterationTime(static_cast<double>(goneMs - signalledMs) / 1000.0);
  }
}

BENCHMARK(BM_TransferEnding)
    ->ArgsProduct({{SIGHUP, SIGTERM, SIGKILL}, {0, 1}, {0, 1}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

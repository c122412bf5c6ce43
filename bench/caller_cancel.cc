// How soon a download ends when the caller's side stops it, with real lrzsz at both ends of
// a pseudo-terminal and the door in between, each run a fresh node:
//  - Cancel: the caller's web terminal sends its abort (five CAN) mid-download and reads on;
//    the time from the abort until the door has ended (back at the BBS). Goal 1 s.
//  - Stalled, 0: the caller's program stops reading mid-download and the BBS sends the door
//    SIGTERM half a second later; the time from the signal until every process is gone. Goal
//    2 s.
//  - Stalled, 1: the same stall with TARVOLIN_DSZ_IDLE_SECONDS=1 and no signal; the time from
//    the stall until the door has ended, less the 1 s limit (how late the idle ending is).
//    Goal 1 s.
// Each also fails the run when the visit log does not name the ending it was. Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter='CallerCancel|StalledLine'
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "tests/door_node.h"
#include "tests/process_tree.h"
#include "tests/setup_session.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 90000;
constexpr size_t kLargeFileBytes = 64 << 20;

// A node whose door is downloading a large result file to the caller's rz, under way; the
// door, rz and the caller's directory are set. False when that did not come about.
struct Download {
  DoorNode node;
  TemporaryDirectory caller;
  std::unique_ptr<ChildProcess> door;
  std::unique_ptr<ChildProcess> rz;

  bool Begin(const std::map<std::string, std::string>& environment) {
    node.directory.Write("GAME/PLAYER3.RST", std::string(kLargeFileBytes, 'r'));
    ChildOptions options = TransferOptions(node);
    options.environment["TARVOLIN_LOG"] = node.directory.Path() + "/TARVOLIN.LOG";
    for (const auto& [name, value] : environment) options.environment[name] = value;
    if (!PressAtTheMenu(node, options, "d", &door) || !WaitForSessionStart(node.caller)) {
      return false;
    }
    rz = StartPeer(node.caller, {"rz", "--binary"}, caller.Path(), "/dev/null");
    return WaitUntil([&] { return BytesUnder(caller.Path()) > 0; }, kDeadlineMs);
  }
  // True when the visit log's "download ended" line ends with `result`.
  bool Logged(const std::string& result) {
    std::string log = node.directory.Read("TARVOLIN.LOG");
    size_t ended = log.find(" download ended ");
    return ended != std::string::npos &&
           log.compare(log.find('\n', ended) - result.size() - 1, result.size() + 1,
                       " " + result) == 0;
  }
};

void BM_CallerCancel(benchmark::State& state) {
  for (auto _ : state) {
    Download download;
    if (!download.Begin({})) {
      state.SkipWithError("the download did not begin");
      break;
    }
    download.rz->Signal(SIGKILL);
    download.rz->Wait(kDeadlineMs);
    int master = download.node.caller.MasterFd();
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    long long cancelledMs = NowMs();
    if (write(master, "\x18\x18\x18\x18\x18", 5) != 5) {
      state.SkipWithError("the abort could not be written");
      break;
    }
    auto doorEnded = [&] {
      char buffer[65536];
      while (read(master, buffer, sizeof buffer) > 0) {
      }
      return !download.door->Running();
    };
    // Asked every millisecond, closer than WaitUntil asks: this wait ends the timed span.
    bool ended = doorEnded();
    for (long long deadline = NowMs() + kDeadlineMs; !ended && NowMs() < deadline;) {
      usleep(1000);
      ended = doorEnded();
    }
    long long endedMs = NowMs();
    download.door->Wait(kDeadlineMs);
    if (!ended || !download.Logged("cancelled")) {
      state.SkipWithError("the door did not end with the download cancelled");
      break;
    }
    state.SetIterationTime(static_cast<double>(endedMs - cancelledMs) / 1000.0);
    state.counters["longest_ms"] = std::max<double>(state.counters["longest_ms"],
                                                    static_cast<double>(endedMs - cancelledMs));
  }
}

void BM_StalledLine(benchmark::State& state) {
  const bool idle = state.range(0) != 0;
  for (auto _ : state) {
    Download download;
    if (!download.Begin(idle ? std::map<std::string, std::string>{{"TARVOLIN_DSZ_IDLE_SECONDS",
                                                                   "1"}}
                             : std::map<std::string, std::string>{})) {
      state.SkipWithError("the download did not begin");
      break;
    }
    std::vector<int> started = DescendantsOf(download.door->Pid());
    started.push_back(download.door->Pid());
    download.rz->Signal(SIGSTOP);
    long long stalledMs = NowMs();
    long long fromMs = stalledMs + (idle ? 1000 : 500);
    if (!idle) {
      usleep(500000);
      download.door->Signal(SIGTERM);
    }
    bool gone = WaitUntilAllGone(started, download.node.caller.SlavePath(), kDeadlineMs);
    long long goneMs = NowMs();
    download.door->Wait(kDeadlineMs);
    download.rz->Signal(SIGKILL);
    download.rz->Signal(SIGCONT);
    download.rz->Wait(kDeadlineMs);
    if (!gone || !download.Logged(idle ? "idle" : "asked-to-end")) {
      state.SkipWithError("the download did not end as the ending it was");
      break;
    }
    state.SetIterationTime(static_cast<double>(goneMs - fromMs) / 1000.0);
    state.counters["longest_ms"] =
        std::max<double>(state.counters["longest_ms"], static_cast<double>(goneMs - fromMs));
  }
}

BENCHMARK(BM_CallerCancel)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StalledLine)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

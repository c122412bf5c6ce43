// What TARVOLIN_DSZ_ESCAPE=1 costs on a clean line: a download of 2 MB of evenly spread bytes
// through the door, with the adapter's sz escaping every control character (argument 1) and
// without (0). The caller presses D, rz on the far side of a relay of the test's receives; each
// iteration times the whole transfer from the key until rz has ended. The counter wire_bytes is
// what crossed the line toward the caller, which sets the time on a line of fixed speed. Run by
// hand:
//   build/tarvolin_benchmarks --benchmark_filter='^BM_DownloadEscaped'
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int64_t kFileSize = 2 * 1024 * 1024;
constexpr int kDeadlineMs = 60000;

void BM_DownloadEscaped(benchmark::State& state) {
  std::mt19937 random(11);
  std::string bytes(static_cast<size_t>(kFileSize), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  double wireBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.RST", bytes);
    TemporaryDirectory caller;
    ChildOptions options = TransferOptions(node);
    options.environment["TARVOLIN_DSZ_ESCAPE"] = std::to_string(state.range(0));
    std::unique_ptr<ChildProcess> door;
    if (!PressAtTheMenu(node, options, "", &door)) {
      state.SkipWithError("no menu");
      break;
    }
    state.ResumeTiming();

    node.caller.Type("d");
    WaitForSessionStart(node.caller, kDeadlineMs);
    CallerLineTap tap(node.caller.MasterFd(), CallerLineTap::SendersEnd::kPassed);
    int received = StartPeer(tap.ProgramFd(), {"rz", "--binary"}, caller.Path())->Wait(kDeadlineMs);

    state.PauseTiming();
    if (received != 0 || door->Wait(kDeadlineMs) != 0) state.SkipWithError("transfer failed");
    if (caller.Read("PLAYER3.RST") != bytes) state.SkipWithError("the file did not arrive intact");
    wireBytes += static_cast<double>(tap.ToProgram().size());
    state.ResumeTiming();
  }
  state.counters["wire_bytes"] = benchmark::Counter(wireBytes, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_DownloadEscaped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarvolin::testing

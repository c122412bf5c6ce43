// An upload through the door from a caller's sz whose closing "OO" the line loses (as a
// terminal program's sz loses it to its own flush): the time from the file's last data byte
// leaving the sender (the sender's ZEOF, which follows it at once, passing the line) until
// the door has ended. The door's side gives rz the "OO" itself; without that, rz would wait
// 30 s. The line is the tests' relay that sees every byte (tests/caller_line_tap.h). Run by
// hand:
//   build/tarvolin_benchmarks --benchmark_filter=UploadSessionEnd
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <random>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr size_t kFileBytes = 256 * 1024;
constexpr int kDeadlineMs = 60000;

// Where the sender's ZEOF begins in `wire` (a binary header with a 16- or 32-bit CRC); npos
// when it has not been sent.
size_t SendersEndOfFile(const std::string& wire) {
  size_t crc32 = wire.find("*\x18" "C\x0b");
  return crc32 != std::string::npos ? crc32 : wire.find("*\x18" "A\x0b");
}

void BM_UploadSessionEndWithTheOoLost(benchmark::State& state) {
  std::mt19937 random(23);
  std::string bytes(kFileBytes, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  for (auto _ : state) {
    DoorNode node;
    node.directory.Write("GAME/PLAYER3.TRN", "the caller's old turn");
    TemporaryDirectory caller;
    caller.Write("moves.trn", bytes);
    std::unique_ptr<ChildProcess> door;
    if (!PressAtTheMenu(node, TransferOptions(node), "u", &door) ||
        !WaitForSessionStart(node.caller)) {
      state.SkipWithError("the upload did not begin");
      break;
    }
    CallerLineTap tap(node.caller.MasterFd(), CallerLineTap::SendersEnd::kLost);
    std::unique_ptr<ChildProcess> sz =
        StartPeer(tap.ProgramFd(), {"sz", "--binary", "moves.trn"}, caller.Path());
    for (long long deadline = NowMs() + kDeadlineMs; door->Running() && NowMs() < deadline;) {
      usleep(1000);
    }
    long long ended = NowMs();

    size_t endOfFile = SendersEndOfFile(tap.FromProgram());
    if (door->Wait(0) != 0 || sz->Wait(kDeadlineMs) != 0 || endOfFile == std::string::npos ||
        tap.Lost() != 2 || node.directory.Read("GAME/PLAYER3.TRN") != bytes) {
      state.SkipWithError("the upload failed");
      break;
    }
    state.SetIterationTime(static_cast<double>(ended - tap.FromProgramTimeMs(endOfFile)) / 1000.0);
  }
}

BENCHMARK(BM_UploadSessionEndWithTheOoLost)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

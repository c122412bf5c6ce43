// How long the door takes to find a player in a big TARVOLIN.CFG, against a plain scan of the
// same bytes: FindPlayerEntry for the last of 1,000,000 players, reading the real file through
// the POSIX platform, and the same file read whole and searched for that player's record.
// Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter=PlayerLookup
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/door_config.h"
#include "platform/posix/posix.h"
#include "tests/child_process.h"

namespace tarvolin::testing {
namespace {

constexpr int kPlayers = 1000000;
const std::string kLastUser = std::to_string(kPlayers);

// A node directory whose TARVOLIN.CFG lists users 1 to kPlayers, made once.
const TemporaryDirectory& BigNode() {
  static const TemporaryDirectory* node = [] {
    auto* made = new TemporaryDirectory;
    std::string bytes = "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\\\r\n";
    for (int user = 1; user <= kPlayers; ++user) {
      bytes += std::to_string(user) + "\r\n" + std::to_string(user % 25 + 1) + "\r\n";
    }
    made->Write(kConfigFileName, bytes);
    return made;
  }();
  return *node;
}

void PlayerLookupFindPlayerEntry(benchmark::State& state) {
  std::filesystem::current_path(BigNode().Path());
  PosixServices posix;
  Services services = posix.services();
  for (auto _ : state) {
    PlayerEntry entry = FindPlayerEntry(services.files, services.environment, kLastUser);
    benchmark::DoNotOptimize(entry);
    if (entry.raceNumber != std::to_string(kPlayers % 25 + 1)) state.SkipWithError("wrong race");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(kConfigFileName)));
}

// The baseline: the same file read whole into memory and searched for the record pair.
void PlayerLookupPlainScan(benchmark::State& state) {
  std::filesystem::current_path(BigNode().Path());
  const std::string record = "\r\n" + kLastUser + "\r\n";
  const auto size = static_cast<size_t>(std::filesystem::file_size(kConfigFileName));
  for (auto _ : state) {
    std::ifstream file(kConfigFileName, std::ios::binary);
    std::string all(size, '\0');
    file.read(all.data(), static_cast<std::streamsize>(size));
    size_t found = all.find(record);
    benchmark::DoNotOptimize(found);
    if (found == std::string::npos) state.SkipWithError("not found");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(kConfigFileName)));
}

BENCHMARK(PlayerLookupFindPlayerEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayerLookupPlainScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

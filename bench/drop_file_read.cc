// How long the door takes to read the BBS's drop file: ReadDropFile on a CHAIN.TXT of 32
// lines through the POSIX platform, against reading the same 32 lines with the standard
// library's getline. Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter=DropFile
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "door/drop_file.h"
#include "platform/posix/posix.h"
#include "tests/door_node.h"

namespace tarvolin::testing {
namespace {

void DropFileReadDropFile(benchmark::State& state) {
  DoorNode node;
  std::string path = node.directory.Path() + "/CHAIN.TXT";
  PosixPlatform platform;  // installed while it lives
  for (auto _ : state) {
    DropInfo info = ReadDropFile(path);
    benchmark::DoNotOptimize(info);
    if (info.portSpeed != "2400") state.SkipWithError("wrong port speed");
  }
}

// The baseline: the same 32 lines read with std::getline, nothing kept.
void DropFilePlainGetline(benchmark::State& state) {
  DoorNode node;
  std::string path = node.directory.Path() + "/CHAIN.TXT";
  for (auto _ : state) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    for (int n = 1; n <= 32 && std::getline(file, line, '\r'); ++n) {
      benchmark::DoNotOptimize(line);
    }
  }
}

BENCHMARK(DropFileReadDropFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(DropFilePlainGetline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvolin::testing

// How long the door takes to read the BBS's drop file: ReadDropFile on a CHAIN.TXT of 32
// lines, and on a DOOR.SYS of 52, through the POSIX platform, against reading the same lines
// with the standard library's getline. Run by hand:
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
  PosixServices posix;
  Services services = posix.services();
  for (auto _ : state) {
    DropInfo info = ReadDropFile(services.files, services.environment, path);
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

// A DOOR.SYS of the 52-line form, CR LF line ends, in the node's directory.
std::string WriteDoorSys(const DoorNode& node) {
  std::string bytes = "COM1:\r\n";
  for (int n = 2; n <= 52; ++n) bytes += (n == 26 ? "40" : "line " + std::to_string(n)) + "\r\n";
  return node.directory.Write("DOOR.SYS", bytes);
}

void DropFileReadDoorSys(benchmark::State& state) {
  DoorNode node;
  std::string path = WriteDoorSys(node);
  PosixServices posix;
  Services services = posix.services();
  for (auto _ : state) {
    DropInfo info = ReadDropFile(services.files, services.environment, path);
    benchmark::DoNotOptimize(info);
    if (info.userNumber != "40") state.SkipWithError("wrong user number");
  }
}

// The baseline: the same 52 lines read with std::getline, nothing kept.
void DropFileDoorSysGetline(benchmark::State& state) {
  DoorNode node;
  std::string path = WriteDoorSys(node);
  for (auto _ : state) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    for (int n = 1; n <= 52 && std::getline(file, line); ++n) benchmark::DoNotOptimize(line);
  }
}

BENCHMARK(DropFileReadDropFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(DropFilePlainGetline)->Unit(benchmark::kMicrosecond);
BENCHMARK(DropFileReadDoorSys)->Unit(benchmark::kMicrosecond);
BENCHMARK(DropFileDoorSysGetline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvolin::testing

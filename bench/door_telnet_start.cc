// How soon the door has its menu on a caller's Telnet connection (TARVOLIN_COM1=telnet:N):
// from starting the built door to the menu's last byte at the caller, on a connection a
// stand-in BBS has negotiated with the real telnet client (which then answers none of the
// door's requests), and on a fresh one whose client (the tests' Telnet peer) answers each.
// Run by hand:
//   build/tarvolin_benchmarks --benchmark_filter=TelnetStart
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "tests/door_node.h"
#include "tests/loopback_connection.h"
#include "tests/telnet_peer.h"
#include "tests/telnet_program_caller.h"

namespace tarvolin::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDeadlineMs = 10000;
const std::string kMenuEnd = "Q) Quit back to BBS\r\n\r";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The door on `fd` as telnet:N, the local screen out of the caller's way.
std::unique_ptr<ChildProcess> StartDoorOn(const DoorNode& node, int fd) {
  ChildOptions options = node.Options();
  options.inherited[fd] = fd;
  options.environment["TARVOLIN_COM1"] = "telnet:" + std::to_string(fd);
  options.errorFile = node.directory.Path() + "/local-screen";
  return node.StartDoor(options);
}

void TelnetStartNegotiatedByTheBbs(benchmark::State& state) {
  if (!TelnetProgramCaller::Available()) {
    state.SkipWithError("telnet or socat is not installed");
    return;
  }
  DoorNode node;
  for (auto _ : state) {
    TelnetProgramCaller caller;
    Clock::time_point start = Clock::now();
    std::unique_ptr<ChildProcess> door = StartDoorOn(node, caller.ServerFd());
    bool menuCame =
        ReadUntil(caller.TerminalFd(), kMenuEnd, kDeadlineMs).find(kMenuEnd) != std::string::npos;
    state.SetIterationTime(SecondsSince(start));
    if (!menuCame || !WaitUntilInKeyWait(door->Pid(), kDeadlineMs)) {
      state.SkipWithError("the door did not send its menu");
      break;
    }
    if (write(caller.TerminalFd(), "q", 1) != 1 || door->Wait(kDeadlineMs) != 0) {
      state.SkipWithError("the door did not end on Q");
      break;
    }
  }
}

void TelnetStartFresh(benchmark::State& state) {
  DoorNode node;
  for (auto _ : state) {
    LoopbackConnection connection;
    TelnetPeer caller(connection.TakeClientFd(), TelnetPeer::Habits{});
    Clock::time_point start = Clock::now();
    std::unique_ptr<ChildProcess> door = StartDoorOn(node, connection.ServerFd());
    bool menuCame = caller.WaitFor(kMenuEnd, kDeadlineMs);
    state.SetIterationTime(SecondsSince(start));
    if (!menuCame || !WaitUntilInKeyWait(door->Pid(), kDeadlineMs)) {
      state.SkipWithError("the door did not send its menu");
      break;
    }
    caller.Type("q");
    if (door->Wait(kDeadlineMs) != 0) {
      state.SkipWithError("the door did not end on Q");
      break;
    }
  }
}

BENCHMARK(TelnetStartNegotiatedByTheBbs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TelnetStartFresh)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

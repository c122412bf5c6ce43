// A BBS with many nodes at once: 100 callers on Telnet connections over TCP on 127.0.0.1, each
// on a node of its own as a BBS runs one. The BBS has accepted the caller's connection (small
// writes sent at once, as Telnet servers set theirs) and negotiated ECHO, SUPPRESS-GO-AHEAD and
// BINARY on it before it starts anything; it writes WWIV 5's own chain.txt
// (tests/fixtures/wwiv5) for the node's caller, BBS user n, in the node's directory. All nodes
// share one install, as README's "One install for every node" has it: one TARVOLIN.CFG with
// 100 players (user n plays race n), one game directory, one visit log; each door runs with
// --config and --drop-file on the socket as TARVOLIN_COM1=telnet:N, the built dsz on its PATH.
// Each caller is the tests' Telnet client (telnet_client_relay.h), which, as RFC 1143 clients
// do, answers none of the door's requests for what is already in force, with rz behind it
// started as a caller's terminal program starts it: once the sender's first header has come.
//
// ManyNodesDownloadThroughTheDoor: 100 doors wait at their menus; each caller presses D at the
// same moment and receives the player's 2 MB result file. Timed from the D until the last rz
// has ended (the nodes' set-up and checks are not timed). Every caller must have the player's
// own file, intact, and every door must be back at the BBS: ended with exit code 0, its four
// lines whole in the shared visit log (start, D, the download's start and end), the
// connection left open, held by no process it started, its file status flags as the BBS had
// them, and a line the BBS writes afterwards reaching the caller with nothing before it.
// ManyNodesDownloadWithBareRelays: the baseline, the same way, the same callers and checks of
// the connection: on each of 100 connections at the same moment, sz behind a bare IAC relay
// that only doubles FFh, in a process of its own as the door runs the adapter
// (bench/bare_iac_sender). Run as 200 threads of this one process beside the callers' clients,
// the same relays took 1.2 times as long.
// Beside the time and the aggregate throughput (100 files' bytes over the time): when half of
// the callers had their file (a node starving shows here), the CPU of all the programs of a
// node (from the door or the bare sender to rz), and the CPU of this process (the callers'
// Telnet clients, the threads waiting for the programs).
// ManyNodesIdleAtTheMenu: 100 doors at their menus for 3 s: the CPU they take together and
// their wake-ups a second (schedstat and voluntary context switches in /proc), and the largest
// resident memory (VmRSS) of one of them.
// DoorMemoryInATransfer: one node: the door's resident memory at the menu, and the highest
// resident memory (VmHWM) of door and adapter together while they send the 2 MB file, read
// every millisecond until rz has ended (sz's, not counted in it, apart).
// Run by hand, the two downloads interleaved:
//   build-rel/tarvolin_benchmarks --benchmark_filter='ManyNodes|DoorMemory'
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/tree_cpu.h"
#include "tests/door_node.h"
#include "tests/fixture_bytes.h"
#include "tests/loopback_connection.h"
#include "tests/process_tree.h"
#include "tests/pseudo_terminal.h"
#include "tests/telnet_client_relay.h"
#include "tests/telnet_door_side.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr int kNodes = 100;
constexpr size_t kFileBytes = 2 * 1024 * 1024;
constexpr int kDeadlineMs = 120000;
constexpr int kIdleSeconds = 3;
// Descriptors this process holds for each node (connection, the caller's relay, a socket
// pair), with room for what the benchmark library and the threads need.
constexpr rlim_t kDescriptorsNeeded = kNodes * 10 + 100;
// Processes and threads of this user at once: for each node the door, dsz, sz and rz (or the
// bare sender, sz and rz) and two threads here, with room for the user's others.
constexpr rlim_t kProcessesNeeded = kNodes * 6 + 1000;

const std::string kMenuEnd = "Q) Quit back to BBS\r\n\r";
// The sender's first header (ZRQINIT), on which a terminal program starts its receiver.
const std::string kSendersRequest =
    "**\x18"
    "B00000000000000\r\x8a\x11";
// What the BBS sends its caller once the door has handed the connection back.
const std::string kBackAtTheBbs = "Back at Night Harbour.\r\n";

// What all nodes share, as one install for every node has it: TARVOLIN.CFG with a player for
// each node (BBS user n plays race n), the game directory with each player's result file, the
// visit log. The result files differ in their first bytes, so that a caller given another's
// shows.
struct Install {
  explicit Install(int players) : config(directory.Path() + "/TARVOLIN.CFG") {
    std::mt19937 random(13);
    random_.resize(kFileBytes);
    for (char& byte : random_) byte = static_cast<char>(random() & 0xFF);
    // Record 1, the drop file, is each node's own, named by --drop-file in its stead.
    std::string records = directory.Path() + "/chain.txt\r\n" + GameDirectory() + "\r\n";
    for (int player = 1; player <= players; ++player) {
      records += std::to_string(player) + "\r\n" + std::to_string(player) + "\r\n";
      directory.Write("GAME/" + ResultName(player), ResultFile(player));
    }
    directory.Write("TARVOLIN.CFG", records);
  }

  std::string GameDirectory() const { return directory.Path() + "/GAME"; }
  static std::string ResultName(int player) { return "PLAYER" + std::to_string(player) + ".RST"; }
  std::string ResultFile(int player) const {
    std::string tag = "player " + std::to_string(player) + " ";
    return tag + random_.substr(tag.size());
  }

  TemporaryDirectory directory;
  std::string config;

 private:
  std::string random_;
};

// Raises this process's limits of open descriptors and of processes as far as all the nodes
// need; false when a hard limit is too low.
bool EnoughLimits() {
  for (auto [resource, needed] :
       {std::pair{RLIMIT_NOFILE, kDescriptorsNeeded}, std::pair{RLIMIT_NPROC, kProcessesNeeded}}) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_max < needed) return false;
    if (limit.rlim_cur >= needed) continue;
    limit.rlim_cur = needed;
    if (setrlimit(resource, &limit) != 0) return false;
  }
  return true;
}

// A program started with posix_spawn in `directory`: `lineFd` (or /dev/null) its standard input
// and output, standard error discarded, and `passed`, when not negative, at descriptor 3. From
// this process of some hundred threads a fork takes 0.1 to 0.9 s when many run at once (the
// page tables copied, every thread's next write a copy); posix_spawn shares the memory until
// the exec.
class SpawnedProgram {
 public:
  SpawnedProgram(std::vector<std::string> argv, const std::string& directory, int lineFd,
                 int passed = -1) {
    std::vector<char*> words;
    for (std::string& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (lineFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, lineFd, 0);
      posix_spawn_file_actions_adddup2(&actions, lineFd, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
      posix_spawn_file_actions_adddup2(&actions, 0, 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (passed >= 0) posix_spawn_file_actions_adddup2(&actions, passed, 3);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    if (posix_spawn(&pid_, words[0], &actions, nullptr, words.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) ended_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  }
  ~SpawnedProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (ended_ >= 0) close(ended_);
  }
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  // The exit code, 128 + the signal that ended it; -1 when it did not start, or has not ended
  // within `timeoutMs` (then it is killed with the object).
  int Wait(int timeoutMs) {
    struct pollfd ended = {ended_, POLLIN, 0};
    if (ended_ < 0 || poll(&ended, 1, timeoutMs) != 1) return -1;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int ended_ = -1;  // a pidfd, readable once the program has ended
};

// The caller's side of one node and the BBS's end of the connection: the connection as the BBS
// accepted and negotiated it, the caller's Telnet program, the directory rz receives into.
struct Caller {
  Caller() : client(connection.ClientFd(), true) {
    negotiated = !NegotiateAsTheDoor(connection.ServerFd(), true).empty();
    flags = fcntl(connection.ServerFd(), F_GETFL);
  }

  // The caller's rz, started once the sender has asked for a receiver; false when rz failed
  // or the request did not come.
  bool ReceiveWhenAsked() {
    if (ReadUntil(client.ProgramFd(), kSendersRequest, kDeadlineMs).find(kSendersRequest) ==
        std::string::npos) {
      return false;
    }
    return SpawnedProgram({LrzszProgram("rz"), "--binary"}, downloads.Path(), client.ProgramFd())
               .Wait(kDeadlineMs) == 0;
  }

  // True when the caller has the result file of `player`, as it is.
  bool Received(const Install& install, int player) const {
    return downloads.Read(Install::ResultName(player)) == install.ResultFile(player);
  }

  // True when the BBS has its connection back as it was: held by no other process, its file
  // status flags as they were, and a line it sends reaches the caller with nothing before it.
  bool BackAtTheBbs() {
    if (!HoldersOf(DescriptorLink(connection.ServerFd())).empty()) return false;
    if (fcntl(connection.ServerFd(), F_GETFL) != flags) return false;
    if (write(connection.ServerFd(), kBackAtTheBbs.data(), kBackAtTheBbs.size()) !=
        static_cast<ssize_t>(kBackAtTheBbs.size())) {
      return false;
    }
    return ReadUntil(client.ProgramFd(), kBackAtTheBbs, kDeadlineMs) == kBackAtTheBbs;
  }

  LoopbackConnection connection;
  TelnetClientRelay client;
  TemporaryDirectory downloads;
  bool negotiated = false;
  int flags = -1;
};

// One node with its door started on the caller's connection: the BBS's user `player` in its
// drop file, in the node's own directory; the door given the install's configuration and the
// drop file as a BBS's door entry for every node gives them; its visit log the install's
// TARVOLIN.LOG beside TARVOLIN.CFG, or none (`logged` false).
struct DoorOnTelnet {
  DoorOnTelnet(const Install& install, int player, bool logged = true)
      : install_(install), player_(player) {
    std::string wwiv = FixtureBytes("wwiv5/chain.txt");
    std::string chainTxt =
        node.directory.Write("chain.txt", std::to_string(player) + wwiv.substr(wwiv.find('\n')));
    ChildOptions options = TransferOptionsOn(node, caller.connection.ServerFd());
    if (logged) options.unset.push_back("TARVOLIN_LOG");  // TARVOLIN.LOG beside TARVOLIN.CFG
    door = std::make_unique<ChildProcess>(
        std::vector<std::string>{BuiltProgram("tarvolin"), "--config", install.config,
                                 "--drop-file", chainTxt},
        options);
  }

  // True once the whole menu has reached the caller and the door waits for a key.
  bool Ready() {
    return caller.negotiated &&
           ReadUntil(caller.client.ProgramFd(), kMenuEnd, kDeadlineMs).find(kMenuEnd) !=
               std::string::npos &&
           WaitUntilInKeyWait(door->Pid(), kDeadlineMs);
  }
  // The caller's D, and rz once the door's dsz asks; false when rz did not receive.
  bool Send() { return write(caller.client.ProgramFd(), "d", 1) == 1 && caller.ReceiveWhenAsked(); }
  // True once the door has ended with exit code 0, its visit whole in the visit log: its
  // start, the D, the download's start and its end with the file's size, sent.
  bool SenderEnded() {
    std::string mark =
        " tarvolin[" + std::to_string(door->Pid()) + "] user " + std::to_string(player_) + " ";
    if (door->Wait(kDeadlineMs) != 0) return false;
    std::vector<std::string> events;
    std::istringstream log(install_.directory.Read("TARVOLIN.LOG"));
    for (std::string line; std::getline(log, line);) {
      size_t at = line.find(mark);
      if (at != std::string::npos) events.push_back(line.substr(at + mark.size()));
    }
    const std::string ended = "download ended " + std::to_string(kFileBytes) + " bytes ";
    return events.size() == 4 && events[0].starts_with("start COM1 telnet:") &&
           events[1] == "menu choice D" && events[2].starts_with("download started ") &&
           events[3].starts_with(ended) && events[3].ends_with(" s sent");
  }
  bool Received() const { return caller.Received(install_, player_); }

  DoorNode node;
  Caller caller;
  std::unique_ptr<ChildProcess> door;

 private:
  const Install& install_;
  int player_;
};

// One node of the baseline: sz sends the result file of `player` from the install's game
// directory.
struct BareSender {
  BareSender(const Install& install, int player) : install_(install), player_(player) {}

  bool Ready() const { return caller.negotiated; }
  // Starts sz behind the bare relay on the connection; false when rz did not receive.
  bool Send() {
    program = std::make_unique<SpawnedProgram>(
        std::vector<std::string>{TARVOLIN_BARE_IAC_SENDER, "3", LrzszProgram("sz"), "--binary",
                                 Install::ResultName(player_)},
        install_.GameDirectory(), -1, caller.connection.ServerFd());
    return caller.ReceiveWhenAsked();
  }
  // True once the bare sender has ended with sz's exit code 0.
  bool SenderEnded() { return program->Wait(kDeadlineMs) == 0; }
  bool Received() const { return caller.Received(install_, player_); }

  Caller caller;
  std::unique_ptr<SpawnedProgram> program;

 private:
  const Install& install_;
  int player_;
};

using Clock = std::chrono::steady_clock;

// CPU seconds (user and system) of `who` (RUSAGE_SELF, RUSAGE_CHILDREN) so far.
double CpuSeconds(int who) {
  struct rusage usage;
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `each(i)` for every node on a thread of its own, all released at the same moment;
// returns the seconds from that moment until the last has returned, *ok the results and
// *half the seconds until half of them had returned.
double AllAtOnce(const std::function<bool(int)>& each, std::vector<bool>* ok, double* half) {
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  std::vector<std::future<bool>> results;
  std::vector<Clock::time_point> ends(kNodes);
  for (int i = 0; i < kNodes; ++i) {
    results.push_back(std::async(std::launch::async, [&, i] {
      released.wait();
      bool done = each(i);
      ends[static_cast<size_t>(i)] = Clock::now();
      return done;
    }));
  }
  Clock::time_point start = Clock::now();
  go.set_value();
  ok->clear();
  for (std::future<bool>& result : results) ok->push_back(result.get());
  std::sort(ends.begin(), ends.end());
  *half = std::chrono::duration<double>(ends[ends.size() / 2] - start).count();
  return std::chrono::duration<double>(ends.back() - start).count();
}

// The download on every node of the kind `Node` at once, the nodes made and checked apart from
// the time.
template <typename Node>
void ManyNodesDownload(benchmark::State& state) {
  if (!EnoughLimits()) {
    state.SkipWithError("the limit of open descriptors (ulimit -n) or processes (-u) is too low");
    return;
  }
  double programsCpu = 0, harnessCpu = 0, halfDone = 0;
  for (auto _ : state) {
    Install install(kNodes);
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 1; i <= kNodes; ++i) nodes.push_back(std::make_unique<Node>(install, i));
    for (auto& node : nodes) {
      if (!node->Ready()) {
        state.SkipWithError("a node did not get ready");
        return;
      }
    }

    double childrenBefore = CpuSeconds(RUSAGE_CHILDREN), selfBefore = CpuSeconds(RUSAGE_SELF);
    std::vector<bool> received;
    double half = 0;
    state.SetIterationTime(
        AllAtOnce([&](int i) { return nodes[static_cast<size_t>(i)]->Send(); }, &received, &half));
    halfDone += half;
    harnessCpu += CpuSeconds(RUSAGE_SELF) - selfBefore;

    for (size_t i = 0; i < nodes.size(); ++i) {
      Node& node = *nodes[i];
      std::string name = "node " + std::to_string(i) + ": ";
      if (!received[i] || !node.SenderEnded()) {
        state.SkipWithError((name + "the transfer or its sender failed").c_str());
      } else if (!node.Received()) {
        state.SkipWithError((name + "the file arrived changed").c_str());
      } else if (!node.caller.BackAtTheBbs()) {
        state.SkipWithError((name + "the connection is not as the BBS left it").c_str());
      }
    }
    programsCpu += CpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
  }
  state.SetBytesProcessed(state.iterations() * kNodes * static_cast<int64_t>(kFileBytes));
  double runs = static_cast<double>(state.iterations());
  state.counters["half_done_ms"] = halfDone * 1e3 / runs;
  state.counters["programs_cpu_ms_per_node"] = programsCpu * 1e3 / runs / kNodes;
  state.counters["harness_cpu_ms"] = harnessCpu * 1e3 / runs;
}

void ManyNodesDownloadThroughTheDoor(benchmark::State& state) {
  ManyNodesDownload<DoorOnTelnet>(state);
}

void ManyNodesDownloadWithBareRelays(benchmark::State& state) {
  ManyNodesDownload<BareSender>(state);
}

void ManyNodesIdleAtTheMenu(benchmark::State& state) {
  if (!EnoughLimits()) {
    state.SkipWithError("the limit of open descriptors (ulimit -n) or processes (-u) is too low");
    return;
  }
  Install install(kNodes);
  std::vector<std::unique_ptr<DoorOnTelnet>> nodes;
  for (int i = 1; i <= kNodes; ++i)
    nodes.push_back(std::make_unique<DoorOnTelnet>(install, i, false));
  for (auto& node : nodes) {
    if (!node->Ready()) {
      state.SkipWithError("a door did not reach its menu");
      return;
    }
  }
  double cpuShare = 0, wakeUpsPerSecond = 0;
  long long largestKb = 0;
  for (auto _ : state) {
    std::vector<double> cpuBefore;
    std::vector<long long> waitsBefore;
    for (auto& node : nodes) {
      cpuBefore.push_back(OwnCpuSeconds(node->door->Pid()));
      waitsBefore.push_back(StatusFigure(node->door->Pid(), "voluntary_ctxt_switches"));
    }
    Clock::time_point start = Clock::now();
    sleep(kIdleSeconds);
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    double cpu = 0;
    long long waits = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      int door = nodes[i]->door->Pid();
      cpu += OwnCpuSeconds(door) - cpuBefore[i];
      waits += StatusFigure(door, "voluntary_ctxt_switches") - waitsBefore[i];
      largestKb = std::max(largestKb, StatusFigure(door, "VmRSS"));
    }
    state.SetIterationTime(wall);
    cpuShare = cpu / wall;
    wakeUpsPerSecond = static_cast<double>(waits) / wall;
  }
  state.counters["cpu_share_percent"] = cpuShare * 100;
  state.counters["wake_ups_per_second"] = wakeUpsPerSecond;
  state.counters["largest_door_rss_kB"] = static_cast<double>(largestKb);
  for (auto& node : nodes) {
    if (write(node->caller.client.ProgramFd(), "q", 1) != 1 || node->door->Wait(kDeadlineMs) != 0) {
      state.SkipWithError("a door did not end on Q");
    }
  }
}

void DoorMemoryInATransfer(benchmark::State& state) {
  long long idleKb = 0, transferKb = 0, senderKb = 0;
  for (auto _ : state) {
    Install install(1);
    DoorOnTelnet node(install, 1, false);
    if (!node.Ready()) {
      state.SkipWithError("the door did not reach its menu");
      return;
    }
    int door = node.door->Pid();
    idleKb = StatusFigure(door, "VmRSS");
    // Read while the transfer runs: the peaks of the door and of the adapter it started, and
    // of the adapter's sz.
    long long doorPeak = 0, adapterPeak = 0, senderPeak = 0;
    int adapter = -1, sender = -1;
    std::future<bool> received = std::async(std::launch::async, [&] { return node.Send(); });
    while (received.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      for (int each : adapter < 0 || sender < 0 ? DescendantsOf(door) : std::vector<int>{}) {
        if (ProcessName(each) == "dsz") adapter = each;
        if (ProcessName(each) == "sz") sender = each;
      }
      doorPeak = std::max(doorPeak, StatusFigure(door, "VmHWM"));
      if (adapter > 0) adapterPeak = std::max(adapterPeak, StatusFigure(adapter, "VmHWM"));
      if (sender > 0) senderPeak = std::max(senderPeak, StatusFigure(sender, "VmHWM"));
    }
    if (!received.get() || node.door->Wait(kDeadlineMs) != 0 || !node.Received()) {
      state.SkipWithError("the transfer failed");
      return;
    }
    transferKb = doorPeak + adapterPeak;
    senderKb = senderPeak;
  }
  state.counters["door_at_menu_rss_kB"] = static_cast<double>(idleKb);
  state.counters["door_and_dsz_peak_kB"] = static_cast<double>(transferKb);
  state.counters["sz_peak_kB"] = static_cast<double>(senderKb);
}

BENCHMARK(ManyNodesDownloadThroughTheDoor)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ManyNodesDownloadWithBareRelays)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ManyNodesIdleAtTheMenu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(DoorMemoryInATransfer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin::testing

// Downloads on a simulated line of 19,200 bit/s: a relay in this file between the door's
// pseudo-terminal and the caller's moves 1,920 bytes a second each way (96 bytes every 50 ms,
// none saved up while the line is idle), as a modem link of that speed does. Through the
// door: the door on its line, the caller presses D, the adapter's sz sends (with whatever it
// offers); alone: lrzsz's sz with its default options on the same kind of line. On the
// caller's side each time lrzsz's rz, started as a terminal program starts it: the relay
// takes the sender's first header off the line and then starts rz. Each iteration times one
// transfer, from the key (or sz's start) until rz has answered the sender's ZFIN, when it has
// the whole file; the sender's closing "OO" after that is not timed. Reported: efficiency =
// file bytes / (seconds x 1,920), for a random file and a text file of 64 KiB. About 35 s an
// iteration; run by hand:
//   build/tarvolin_benchmarks --benchmark_filter=PacedLine
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "tests/caller_line_tap.h"
#include "tests/door_node.h"
#include "tests/pseudo_terminal.h"
#include "tests/zmodem_peer.h"

namespace tarvolin::testing {
namespace {

constexpr size_t kFileBytes = 64 * 1024;
constexpr int kBytesPerTick = 96;
constexpr int kTickMs = 50;
constexpr double kLineBytesPerSecond = 1920.0;
constexpr int kDeadlineMs = 120000;

// The sender's first header (ZRQINIT), on which a terminal program starts its receiver.
const char kSendersRequest[] = "**\x18" "B00000000000000\r\x8a\x11";

std::string RandomFile() {
  std::mt19937 random(17);
  std::string bytes(kFileBytes, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string TextFile() {
  const char* words[] = {"the", "fleet", "moves", "to", "sector", "seven", "and", "holds",
                         "orbit", "while", "race", "three", "builds", "ships", "at", "home"};
  std::mt19937 random(19);
  std::string text;
  for (size_t column = 0; text.size() < kFileBytes;) {
    std::string word = words[random() % 16];
    if (column + word.size() > 72) {
      text += "\r\n";
      column = 0;
    }
    text += word + " ";
    column += word.size() + 1;
  }
  text.resize(kFileBytes);
  return text;
}

// The simulated line between the masters of two pseudo-terminals. Until the sender's first
// header has come, what the door's side sends is shown to no one (the caller's terminal);
// from then on it goes to the caller's program.
class PacedLine {
 public:
  PacedLine(int doorsSide, int callersSide)
      : doorsSide_(doorsSide), callersSide_(callersSide), thread_([this] { Run(); }) {}
  ~PacedLine() {
    stop_ = true;
    thread_.join();
  }
  // Bytes typed at the caller's terminal, sent in their turn.
  void Type(const std::string& keys) {
    std::lock_guard<std::mutex> lock(mutex_);
    typed_ += keys;
  }
  // True once the sender's first header has come (within `timeoutMs`).
  bool WaitForSendersRequest(int timeoutMs) {
    for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline; usleep(1000)) {
      if (requested_) return true;
    }
    return false;
  }
  // The time the receiver's ZFIN passed toward the door (within `timeoutMs`); -1 when not.
  long long WaitForReceiversEnd(int timeoutMs) {
    for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline; usleep(1000)) {
      if (receiversEndMs_ >= 0) return receiversEndMs_;
    }
    return -1;
  }
  // What the door's side sent while no program was on the caller's side.
  std::string Shown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }

 private:
  // Up to one tick's bytes from `from`, non-blocking; empty when there are none.
  static std::string TakeTick(int from) {
    char buffer[kBytesPerTick];
    struct pollfd ready = {from, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return "";
    ssize_t n = read(from, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  static void Put(int to, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = write(to, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  void Run() {
    std::string towardCaller, towardDoor;  // what has passed, for the headers looked for
    for (long long tick = NowMs(); !stop_; tick += kTickMs) {
      long long wait = tick - NowMs();
      if (wait > 0) usleep(static_cast<useconds_t>(wait * 1000));
      std::string down = TakeTick(doorsSide_);
      if (!requested_) {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_ += down;
        size_t request = shown_.find(kSendersRequest);
        if (request != std::string::npos) {
          down = shown_.substr(request + sizeof kSendersRequest - 1);
          requested_ = true;
        } else {
          down.clear();
        }
      }
      Put(callersSide_, down);
      std::string up;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        up = typed_.substr(0, kBytesPerTick);
        typed_.erase(0, up.size());
      }
      if (up.empty()) up = TakeTick(callersSide_);
      towardDoor += up;
      if (receiversEndMs_ < 0 && towardDoor.find(kZfinHeader) != std::string::npos) {
        receiversEndMs_ = NowMs();
      }
      Put(doorsSide_, up);
    }
  }

  int doorsSide_;
  int callersSide_;
  std::mutex mutex_;
  std::string typed_;
  std::string shown_;
  std::atomic<bool> requested_{false};
  std::atomic<long long> receiversEndMs_{-1};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

enum Sender { kThroughTheDoor, kLrzszAlone };
enum File { kRandom, kText };

void BM_PacedLineDownload(benchmark::State& state) {
  const std::string bytes = state.range(1) == kRandom ? RandomFile() : TextFile();
  for (auto _ : state) {
    DoorNode node;  // its own caller line is not used: the door is on `doors`
    node.directory.Write("GAME/PLAYER3.RST", bytes);
    PseudoTerminal doors;
    PseudoTerminal callers;
    doors.HoldSlaveOpen();  // the line stays up while the door hands it to DSZ
    callers.HoldSlaveOpen();
    TemporaryDirectory caller;
    PacedLine line(doors.MasterFd(), callers.MasterFd());

    std::unique_ptr<ChildProcess> sender;
    long long start;
    if (state.range(0) == kThroughTheDoor) {
      ChildOptions options = TransferOptions(node);
      options.environment["TARVOLIN_COM1"] = doors.SlavePath();
      sender = node.StartDoor(options);
      for (long long deadline = NowMs() + kDeadlineMs;
           line.Shown().find("Q) Quit back to BBS") == std::string::npos && NowMs() < deadline;) {
        usleep(10000);
      }
      if (!WaitUntilInKeyWait(sender->Pid(), kDeadlineMs)) {
        state.SkipWithError("the door did not reach its key wait");
        break;
      }
      start = NowMs();
      line.Type("d");
    } else {
      node.directory.Write("alone/PLAYER3.RST", bytes);
      ChildOptions options;
      options.directory = node.directory.Path() + "/alone";
      options.terminal = doors.SlavePath();
      options.errorFile = "/dev/null";
      start = NowMs();
      sender = std::make_unique<ChildProcess>(
          std::vector<std::string>{LrzszProgram("sz"), "PLAYER3.RST"}, options);
    }
    if (!line.WaitForSendersRequest(kDeadlineMs)) {
      state.SkipWithError("no sender came");
      break;
    }
    ChildOptions options;
    options.directory = caller.Path();
    options.terminal = callers.SlavePath();
    options.errorFile = "/dev/null";
    ChildProcess rz({LrzszProgram("rz"), "--binary"}, options);
    long long end = line.WaitForReceiversEnd(kDeadlineMs);
    if (end < 0) {
      state.SkipWithError("the transfer did not end");
      break;
    }
    double seconds = static_cast<double>(end - start) / 1000.0;
    state.SetIterationTime(seconds);
    state.counters["efficiency"] = static_cast<double>(bytes.size()) /
                                   (seconds * kLineBytesPerSecond);
    // rz has closed the file; lrzsz's own sz may have lost its "OO" to its flush, and rz
    // would wait 30 s for it.
    rz.Wait(2000);  // and ended after that
    sender->Wait(kDeadlineMs);
    if (caller.Read("PLAYER3.RST") != bytes) state.SkipWithError("the file arrived changed");
  }
}

BENCHMARK(BM_PacedLineDownload)
    ->ArgNames({"alone", "text"})
    ->Args({kThroughTheDoor, kRandom})
    ->Args({kThroughTheDoor, kText})
    ->Args({kLrzszAlone, kRandom})
    ->Args({kLrzszAlone, kText})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvolin::testing

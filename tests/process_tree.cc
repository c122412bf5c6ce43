#include "tests/process_tree.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {
namespace {

// The emulator the built programs run under in a cross build's tests, its words ("qemu-arm-static",
// "-L", ...); none in a native build.
std::vector<std::string> EmulatorWords() {
  std::vector<std::string> words;
#ifdef TARVOLIN_EMULATOR
  std::istringstream text(TARVOLIN_EMULATOR);
  for (std::string word; text >> word;) words.push_back(word);
#endif
  return words;
}
const std::vector<std::string> kEmulator = EmulatorWords();

// The numbers /proc/PID/syscall shows for poll and ppoll: those of the machine the kernel runs
// on, which under the emulator is the build machine (x86-64), not the tests' own.
#ifdef TARVOLIN_EMULATOR
constexpr long kPollNumber = 7;
constexpr long kPpollNumber = 271;
#else
#ifdef SYS_poll
constexpr long kPollNumber = SYS_poll;
#else
constexpr long kPollNumber = -1;
#endif
constexpr long kPpollNumber = SYS_ppoll;
#endif

// The words of the command line of `pid`.
std::vector<std::string> CommandLine(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> words;
  for (std::string word; std::getline(file, word, '\0');) words.push_back(word);
  return words;
}

// The numbers of the processes in /proc.
std::vector<int> AllProcesses() {
  std::vector<int> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    // /proc also has entries such as "self" and "meminfo"; only names made of digits are
    // processes.
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
      pids.push_back(std::stoi(name));
    }
  }
  return pids;
}

// The state letter and the parent of `pid` from its stat line; false when it has gone.
bool StatOf(int pid, char* state, int* parent) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  // The name in parentheses may hold spaces and parentheses: the fields follow the last ')'.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  // From "4711 (a) b) S 12 ..." this leaves " S 12 ...", giving state 'S' and parent 12.
  std::istringstream fields(line.substr(close + 1));
  return static_cast<bool>(fields >> *state >> *parent);
}

}  // namespace

// Reads every process's parent once, then walks down from `pid`, which is not in the result
// itself. A process whose parent has ended has been given another parent, so it is no longer found
// here.
std::vector<int> DescendantsOf(int pid) {
  std::multimap<int, int> children;  // parent -> child
  for (int each : AllProcesses()) {
    char state;
    int parent;
    if (StatOf(each, &state, &parent)) children.emplace(parent, each);
  }
  std::vector<int> found;
  std::vector<int> parents = {pid};
  while (!parents.empty()) {
    int parent = parents.back();
    parents.pop_back();
    auto [begin, end] = children.equal_range(parent);
    for (auto it = begin; it != end; ++it) {
      found.push_back(it->second);
      parents.push_back(it->second);
    }
  }
  return found;
}

std::string ProcessName(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  if (kEmulator.empty() || name != kEmulator.front().substr(0, name.size())) return name;
  // The emulator's command line: its own words, then the program and its arguments. The
  // kernel keeps 15 bytes of a name.
  std::vector<std::string> words = CommandLine(pid);
  if (words.size() <= kEmulator.size()) return name;
  return std::filesystem::path(words[kEmulator.size()]).filename().string().substr(0, 15);
}

std::optional<std::string> PollTimeOut(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fds, count, timeout;
  file >> number >> fds >> count >> timeout;
  if (!file) return std::nullopt;
  if (number == kPollNumber) return timeout;
  if (number != kPpollNumber) return std::nullopt;
  // ppoll's third argument points to its time-out, a struct timespec of the kernel's own
  // machine; none is no time-out.
  unsigned long long address = std::strtoull(timeout.c_str(), nullptr, 16);
  if (address == 0) return "0xffffffffffffffff";
  std::ifstream memory("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  int64_t fields[2];
  memory.seekg(static_cast<std::streamoff>(address));
  if (!memory.read(reinterpret_cast<char*>(fields), sizeof fields)) return std::nullopt;
  std::ostringstream shown;
  shown << "0x" << std::hex << fields[0] * 1000 + fields[1] / 1000000;
  return shown.str();
}

// The kernel keeps at most 15 bytes of a program's name, so a longer `name` matches none.
bool RunsUnder(int pid, const std::string& name) {
  std::vector<int> descendants = DescendantsOf(pid);
  return std::any_of(descendants.begin(), descendants.end(),
                     [&](int each) { return ProcessName(each) == name; });
}

long long StatusFigure(int pid, const std::string& name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  const std::string label = name + ":";
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(label, 0) == 0) return std::atoll(line.c_str() + label.size());
  }
  return -1;
}

bool ProcessAlive(int pid) {
  char state;
  int parent;
  return StatOf(pid, &state, &parent) && state != 'Z' && state != 'X';
}

double OwnCpuSeconds(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(file >> ns)) return -1;
  return static_cast<double>(ns) / 1e9;
}

std::string DescriptorLink(int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

std::vector<int> HoldersOf(const std::string& link) {
  std::vector<int> holders;
  for (int pid : AllProcesses()) {
    // The test itself often has the link open, which must not count.
    if (pid == getpid()) continue;
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(
             "/proc/" + std::to_string(pid) + "/fd", listError)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(entry.path(), linkError) == link) {
        holders.push_back(pid);
        // One matching descriptor is enough: a process is listed once, however many it has.
        break;
      }
    }
  }
  return holders;
}

bool WaitUntilAllGone(const std::vector<int>& pids, const std::string& link, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  // The check comes before the deadline, so even a `timeoutMs` of 0 looks once.
  for (;;) {
    bool gone = std::none_of(pids.begin(), pids.end(), ProcessAlive) && HoldersOf(link).empty();
    if (gone) return true;
    if (NowMs() >= deadline) return false;
    usleep(5000);
  }
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  for (long long deadline = NowMs() + timeoutMs; !condition();) {
    if (NowMs() >= deadline) return false;
    usleep(2000);
  }
  return true;
}

}  // namespace tarvolin::testing

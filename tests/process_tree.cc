#include "tests/process_tree.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {
namespace {

// The numbers of the processes in /proc.
std::vector<int> AllProcesses() {
  std::vector<int> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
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
  std::istringstream fields(line.substr(close + 1));
  return static_cast<bool>(fields >> *state >> *parent);
}

}  // namespace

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
  return name;
}

bool RunsUnder(int pid, const std::string& name) {
  std::vector<int> descendants = DescendantsOf(pid);
  return std::any_of(descendants.begin(), descendants.end(),
                     [&](int each) { return ProcessName(each) == name; });
}

bool ProcessAlive(int pid) {
  char state;
  int parent;
  return StatOf(pid, &state, &parent) && state != 'Z' && state != 'X';
}

std::string DescriptorLink(int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

std::vector<int> HoldersOf(const std::string& link) {
  std::vector<int> holders;
  for (int pid : AllProcesses()) {
    if (pid == getpid()) continue;
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(
             "/proc/" + std::to_string(pid) + "/fd", listError)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(entry.path(), linkError) == link) {
        holders.push_back(pid);
        break;
      }
    }
  }
  return holders;
}

bool WaitUntilAllGone(const std::vector<int>& pids, const std::string& link, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  for (;;) {
    bool gone = std::none_of(pids.begin(), pids.end(), ProcessAlive) && HoldersOf(link).empty();
    if (gone) return true;
    if (NowMs() >= deadline) return false;
    usleep(5000);
  }
}

}  // namespace tarvolin::testing

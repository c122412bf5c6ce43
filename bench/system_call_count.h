// Benchmark helper: how many times a running process enters given system calls, counted by the
// kernel's tracepoints (perf_event_open), which cost the process nothing it would notice, where
// strace would stop it at each call. Needs the tracepoints (tracefs) and the right to use them
// (root, or perf_event_paranoid at -1).
#pragma once

#include <string>
#include <vector>

namespace tarvolin::testing {

class SystemCallCount {
 public:
  // Counts the process `pid`'s entries into each of `calls` ("read", "recvfrom") from now on,
  // not those of processes it starts. Available() is false when the kernel refuses it.
  SystemCallCount(int pid, const std::vector<std::string>& calls);
  ~SystemCallCount();
  SystemCallCount(const SystemCallCount&) = delete;
  SystemCallCount& operator=(const SystemCallCount&) = delete;

  bool Available() const { return !counters_.empty(); }
  // The calls counted so far, all of them together; also once the process has ended. -1 when
  // not Available().
  long long Total() const;

 private:
  std::vector<int> counters_;  // one perf event descriptor a call
};

}  // namespace tarvolin::testing

/*
 * Opens one kernel counter for each named system call on a process and sums them on request. Setup
 * is all or nothing: one refusal leaves counters_ empty, so a total never silently omits a call.
 */
#include "bench/system_call_count.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace tarvolin::testing {
namespace {

// The tracepoint number of entering the system call `call`; -1 when tracefs does not show it.
long long EntryTracepoint(const std::string& call) {
  for (const char* root : {"/sys/kernel/tracing", "/sys/kernel/debug/tracing"}) {
    std::ifstream file(std::string(root) + "/events/syscalls/sys_enter_" + call + "/id");
    long long id = -1;
    if (file >> id) return id;
  }
  return -1;
}

}  // namespace

SystemCallCount::SystemCallCount(int pid, const std::vector<std::string>& calls) {
  for (const std::string& call : calls) {
    long long id = EntryTracepoint(call);
    struct perf_event_attr attr = {};
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.size = sizeof attr;
    attr.config = static_cast<uint64_t>(id);
    // CPU -1 follows the process to whichever processor it runs on; an id of -1 never reaches the
    // kernel.
    long fd = id < 0 ? -1 : syscall(SYS_perf_event_open, &attr, pid, -1, -1, PERF_FLAG_FD_CLOEXEC);
    if (fd < 0) {
      for (int counter : counters_) close(counter);
      counters_.clear();
      return;
    }
    counters_.push_back(static_cast<int>(fd));
  }
}

SystemCallCount::~SystemCallCount() {
  for (int counter : counters_) close(counter);
}

long long SystemCallCount::Total() const {
  if (counters_.empty()) return -1;
  long long total = 0;
  for (int counter : counters_) {
    uint64_t count = 0;
    // As read_format stays zero, a read yields just the 64-bit count and does not reset it, so
    // later totals include earlier ones.
    if (read(counter, &count, sizeof count) != sizeof count) return -1;
    total += static_cast<long long>(count);
  }
  return total;
}

}  // namespace tarvolin::testing

#include "bench/tree_cpu.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvolin::testing {
namespace {

// User + system seconds and voluntary context switches of this process's children that it
// has waited for.
TreeCpu WaitedChildren() {
  struct rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const struct timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return {0, seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw};
}

// True once `pid` has ended, left unreaped (WNOWAIT) for ChildProcess to reap.
bool HasEnded(int pid) {
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

TreeCpu WaitForTreeCpu(ChildProcess& process, int timeoutMs) {
  for (int waited = 0; !HasEnded(process.Pid()); waited += 1) {
    if (waited >= timeoutMs) return {process.Wait(0), -1};
    usleep(1000);
  }
  TreeCpu before = WaitedChildren();
  int exitCode = process.Wait(0);
  TreeCpu after = WaitedChildren();
  return {exitCode, after.seconds - before.seconds, after.switches - before.switches};
}

}  // namespace tarvolin::testing

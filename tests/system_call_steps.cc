/*
 * Resumes a traced child again and again and tells its stops apart by wait status: exec, system
 * call or signal.
 */
#include "tests/system_call_steps.h"

#include <signal.h>
#include <sys/wait.h>

namespace tarvolin::testing {

std::optional<int> StepSystemCalls(
    pid_t pid, const std::function<bool(const struct __ptrace_syscall_info&)>& atEntry) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFSTOPPED(status)) return std::nullopt;
  // TRACESYSGOOD adds 0x80 to the signal of a system call stop, which sets it apart from a real
  // SIGTRAP.
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  bool execed = false;
  int pass = 0;  // a signal that stopped the program, passed on as it goes on
  for (;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    pass = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return status;  // ended
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      execed = true;
      continue;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);
      continue;
    }
    struct __ptrace_syscall_info info = {};
    ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
    // A call stops the child at its entry and again at its exit; only entries count.
    if (execed && info.op == PTRACE_SYSCALL_INFO_ENTRY && !atEntry(info)) return status;
  }
}

}  // namespace tarvolin::testing

// Test helper: a program under ptrace stepped from system call to system call, for tests that
// act at one system call of a real program or count them.
#pragma once

#include <sys/ptrace.h>
#include <sys/types.h>

#include <functional>
#include <optional>

namespace tarvolin::testing {

// Steps the program `pid`, which asked to be traced (PTRACE_TRACEME) and stopped itself with
// SIGSTOP before its exec, from system call to system call: `atEntry` sees the entry of each
// call made after the exec and returns false to stop stepping there (the program is left
// stopped at that call, still traced). Signals that stop the program on the way are passed on
// to it. Returns the last wait status: the program's end, or its stop where `atEntry` said
// false; nullopt when the program was not stopped first (this machine does not allow ptrace).
std::optional<int> StepSystemCalls(
    pid_t pid, const std::function<bool(const struct __ptrace_syscall_info&)>& atEntry);

}  // namespace tarvolin::testing

// The programs' first moments: a request to end that comes as early as a program can take
// note of it ends the program through its normal ending, never by the signal's default.
//
// To hit that moment every time, the program is started under ptrace and the signal is sent
// while it stops on its way into the first change of a signal's handling it makes itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "tests/child_process.h"
#include "tests/pseudo_terminal.h"
#include "tests/system_call_steps.h"

namespace tarvolin::testing {
namespace {

// Signals the programs set up for themselves. A sanitizer's run-time sets up others (SIGSEGV,
// SIGBUS and the like) before the program's own code runs; those are passed over.
bool ProgramsOwnSignal(unsigned long long signal) {
  for (int own : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    if (signal == static_cast<unsigned long long>(own)) return true;
  }
  return false;
}

// Starts `program` in `directory` with standard input and output on /dev/null, sends it
// `signal` at its first rt_sigaction that sets one of its own signals, and lets it run on.
// The exit code (128 + the signal that ended it), -1 when it has not ended within
// `timeoutMs`, or nullopt when this machine does not allow ptrace.
std::optional<int> SignalAtTheFirstSetUp(const std::string& program,
                                         const std::string& directory, int signal,
                                         int timeoutMs) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (chdir(directory.c_str()) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      _exit(126);
    }
    raise(SIGSTOP);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::optional<int> stepped = StepSystemCalls(pid, [&](const struct __ptrace_syscall_info& info) {
    if (info.entry.nr != SYS_rt_sigaction || info.entry.args[1] == 0 ||
        !ProgramsOwnSignal(info.entry.args[0])) {
      return true;
    }
    kill(pid, signal);
    ptrace(PTRACE_DETACH, pid, nullptr, 0);
    return false;
  });
  if (!stepped) return std::nullopt;
  int status = *stepped;
  for (long long deadline = NowMs() + timeoutMs; waitpid(pid, &status, WNOHANG) != pid;) {
    if (NowMs() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(5000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ProgramStart, AnEndingSignalAtTheFirstMomentEndsTheProgramNormally) {
  for (const char* program : {"tarvolin", "tarvoset"}) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
      TemporaryDirectory directory;  // no TARVOLIN.CFG: both end soon after, with exit code 0
      std::optional<int> code =
          SignalAtTheFirstSetUp(BuiltProgram(program), directory.Path(), signal, 10000);
      if (!code) GTEST_SKIP() << "ptrace is not allowed here";
      EXPECT_EQ(*code, 0) << program << ", " << strsignal(signal);
    }
  }
}

}  // namespace
}  // namespace tarvolin::testing

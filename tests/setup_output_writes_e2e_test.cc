// The set-up program's redirected output, counted in system calls: it is gathered and written
// in a few pieces, not a write per byte, and every byte of it still arrives, the failure
// report of an input that runs out included. The program runs under ptrace, which counts the
// writes to its standard output.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/child_process.h"
#include "tests/system_call_steps.h"

namespace tarvolin::testing {
namespace {

// Runs `program` in `directory` with standard input from `input` and standard output to
// `output`, to its end; the number of write system calls it made to standard output, or
// nullopt when this machine does not allow ptrace.
std::optional<int> WritesToStandardOutput(const std::string& program,
                                          const std::string& directory,
                                          const std::string& input, const std::string& output) {
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        chdir(directory.c_str()) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      _exit(126);
    }
    setenv("TARVOLIN_LOG", "", 1);
    // A sanitizer build's leak check cannot run under ptrace and would fail the exit.
    const char* sanitizer = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0").c_str(),
           1);
    raise(SIGSTOP);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int writes = 0;
  std::optional<int> status = StepSystemCalls(pid, [&](const struct __ptrace_syscall_info& info) {
    bool write = info.entry.nr == SYS_write || info.entry.nr == SYS_writev;
    if (write && info.entry.args[0] == 1) ++writes;
    return true;
  });
  if (!status) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  return writes;
}

TEST(SetupOutputWrites, RedirectedOutputTakesNoMoreWritesThanLinesAndLosesNothing) {
  struct Case {
    const char* name;
    std::string input;
    std::string ending;  // how the output ends
  } cases[] = {
      {"the whole dialogue", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAMES\r\n1\r\n40\r\n7\r\n", "\r\n"},
      {"an input that ends inside an answer", "C:\\BBS\\CHA",
       "Input past end of file in module TARVOSET at address "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory node;
    TemporaryDirectory console;
    std::string input = console.Write("in", c.input);
    std::optional<int> writes = WritesToStandardOutput(BuiltProgram("tarvoset"), node.Path(),
                                                       input, console.Path() + "/out");
    if (!writes) GTEST_SKIP() << "ptrace is not allowed here";
    std::string out = console.Read("out");
    long lines = std::count(out.begin(), out.end(), '\n');
    EXPECT_GT(lines, 2) << out;
    EXPECT_LE(*writes, lines) << out;
    EXPECT_NE(out.find(c.ending, out.size() > 80 ? out.size() - 80 : 0), std::string::npos)
        << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << "the last line is there whole";
  }
}

}  // namespace
}  // namespace tarvolin::testing

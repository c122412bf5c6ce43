// Starting programs with fork and execv, and the end of the process.
//
// The child reports a failed exec through a close-on-exec pipe, so that the door learns why a
// program could not start instead of seeing only an exit code. While the child runs, SIGINT
// and SIGQUIT are ignored here (as system(3) does): a Ctrl+C typed for the child must not end
// the door that waits for it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix.h"

extern char** environ;

namespace tarvolin {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

class PosixProcessImpl : public Process {
 public:
  [[noreturn]] void Exit(int code) override { std::exit(code); }

  void CatchEndingSignals() override { tarvolin::CatchEndingSignals(); }

  StartOutcome RunAndWait(const std::string& path,
                          const std::vector<std::string>& arguments) override {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno == ENOMEM ? StartOutcome::kNoMemory
                                                              : StartOutcome::kFailed;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt, oldQuit;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
      sigaction(SIGINT, &oldInt, nullptr);
      sigaction(SIGQUIT, &oldQuit, nullptr);
      execve(path.c_str(), argv.data(), environ);
      int error = errno;
      ssize_t ignored = write(report[1], &error, sizeof error);
      (void)ignored;
      _exit(127);
    }
    int forkError = errno;
    close(report[1]);
    StartOutcome outcome = StartOutcome::kRan;
    if (child < 0) {
      outcome = forkError == ENOMEM || forkError == EAGAIN ? StartOutcome::kNoMemory
                                                           : StartOutcome::kFailed;
    } else {
      int execError = 0;
      ssize_t n;
      while ((n = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
      }
      if (n == sizeof execError) {
        outcome = execError == ENOMEM || execError == E2BIG ? StartOutcome::kNoMemory
                                                            : StartOutcome::kFailed;
      }
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
    close(report[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return outcome;
  }

  std::optional<std::string> FindProgram(const std::string& name) override {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
      if (IsExecutableFile(name)) return name;
      return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
      size_t end = directories.find(':', start);
      std::string directory = directories.substr(start, end == std::string::npos ? std::string::npos
                                                                                 : end - start);
      std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
      if (end == std::string::npos) return std::nullopt;
      start = end + 1;
    }
  }
};

}  // namespace

Process& PosixProcess() {
  static PosixProcessImpl process;
  return process;
}

}  // namespace tarvolin

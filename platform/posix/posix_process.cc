// Starting programs with fork and execv, and the end of the process.
//
// The child reports a failed exec through a close-on-exec pipe, so that the door learns why a
// program could not start instead of seeing only an exit code. While the child runs, SIGINT
// and SIGQUIT are ignored here (as system(3) does): a Ctrl+C typed for the child must not end
// the door that waits for it.
//
// A program started on a device (StartOnDevice) runs beside this one: its end is waited for
// in poll() on a pidfd, together with the ending-signal pipe, and what it has read so far is
// the "rchar" line of /proc/PID/io, which counts the bytes its read calls returned.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/port_table.h"
#include "platform/posix/posix.h"
#include "platform/posix/write_all.h"

extern char** environ;

namespace tarvolin {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

StartOutcome OutcomeOfStartError(int error) {
  return error == ENOMEM || error == E2BIG || error == EAGAIN ? StartOutcome::kNoMemory
                                                              : StartOutcome::kFailed;
}

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Keyboard signals ignored while a child runs; `saved` keeps what they were.
struct KeyboardSignals {
  struct sigaction oldInt = {};
  struct sigaction oldQuit = {};
};

void IgnoreKeyboardSignals(KeyboardSignals* saved) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved->oldInt);
  sigaction(SIGQUIT, &ignore, &saved->oldQuit);
}

void RestoreKeyboardSignals(const KeyboardSignals& saved) {
  sigaction(SIGINT, &saved.oldInt, nullptr);
  sigaction(SIGQUIT, &saved.oldQuit, nullptr);
}

// A child started by Spawn: its pid, and the errno with which it could not be started (0 when
// it runs; then pid is -1, or the child has already been waited for).
struct Spawned {
  pid_t pid = -1;
  int startError = 0;
};

// Starts `path` with `arguments` in `directory` (empty: this one), with `line` as its standard
// input and output (-1: this process's own), the keyboard signals as they were before
// `signals` ignored them. Returns once the child runs the program or has failed to.
Spawned Spawn(const std::string& path, const std::vector<std::string>& arguments,
              const std::string& directory, int line, const KeyboardSignals& signals) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Spawned{-1, errno};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    RestoreKeyboardSignals(signals);
    if ((directory.empty() || chdir(directory.c_str()) == 0) &&
        (line < 0 || (dup2(line, STDIN_FILENO) >= 0 && dup2(line, STDOUT_FILENO) >= 0))) {
      execve(path.c_str(), argv.data(), environ);
    }
    int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  Spawned spawned{pid, pid < 0 ? errno : 0};
  close(report[1]);
  if (pid > 0) {
    ssize_t n;
    while ((n = read(report[0], &spawned.startError, sizeof spawned.startError)) < 0 &&
           errno == EINTR) {
    }
    if (n != sizeof spawned.startError) spawned.startError = 0;
    if (spawned.startError != 0) {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  close(report[0]);
  return spawned;
}

// The program started by StartOnDevice.
struct DeviceChild {
  pid_t pid = -1;
  int pidfd = -1;   // -1 where the kernel has no pidfd: the wait then looks every 50 ms
  int device = -1;  // this process's own descriptor of the device, kept until the end
  KeyboardSignals signals;
};

class PosixProcessImpl : public Process {
 public:
  [[noreturn]] void Exit(int code) override { std::exit(code); }

  void CatchEndingSignals() override { tarvolin::CatchEndingSignals(); }

  StartOutcome RunAndWait(const std::string& path,
                          const std::vector<std::string>& arguments) override {
    KeyboardSignals signals;
    IgnoreKeyboardSignals(&signals);
    Spawned child = Spawn(path, arguments, "", -1, signals);
    if (child.startError == 0) {
      int status = 0;
      while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    RestoreKeyboardSignals(signals);
    return child.startError == 0 ? StartOutcome::kRan : OutcomeOfStartError(child.startError);
  }

  ErrorNumber StartOnDevice(const DeviceProgram& program) override {
    if (child_.pid > 0) return kIllegalFunctionCall;
    // The standard input and output that carry the caller are passed on as they are.
    bool standardIo = program.device == kStandardIoPort;
    int device = -1;
    if (!standardIo) {
      if (ErrorNumber error =
              OpenDeviceForProgram(program.device, program.bitsPerSecond, &device)) {
        return error;
      }
    }
    IgnoreKeyboardSignals(&child_.signals);
    Spawned child = Spawn(program.path, program.arguments, program.directory, device,
                          child_.signals);
    child_.pid = child.pid;
    child_.device = device;
    if (child.startError != 0) {
      Forget();
      return OutcomeOfStartError(child.startError) == StartOutcome::kNoMemory
                 ? kOutOfMemory
                 : kIllegalFunctionCall;
    }
    child_.pidfd = static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0));
    return kNoError;
  }

  ChildWait WaitForChild(int timeoutMs, int* exitCode) override {
    return AwaitEnd(timeoutMs, true, exitCode);
  }

  std::optional<uint64_t> ChildBytesRead() override {
    if (child_.pid <= 0) return std::nullopt;
    std::string path = "/proc/" + std::to_string(child_.pid) + "/io";
    FILE* io = std::fopen(path.c_str(), "re");
    if (io == nullptr) return std::nullopt;
    std::optional<uint64_t> bytes;
    char line[128];
    while (std::fgets(line, sizeof line, io) != nullptr) {
      unsigned long long value = 0;
      if (std::sscanf(line, "rchar: %llu", &value) == 1) bytes = value;
    }
    std::fclose(io);
    return bytes;
  }

  void EndChild() override {
    if (child_.pid <= 0) return;
    int exitCode;
    kill(child_.pid, SIGTERM);
    if (AwaitEnd(2000, false, &exitCode) == ChildWait::kEnded) return;
    kill(child_.pid, SIGKILL);
    AwaitEnd(-1, false, &exitCode);
  }

  // A failure is left unreported: there is nowhere to show it.
  void WriteError(std::string_view bytes) override { WriteAll(STDERR_FILENO, bytes); }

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

 private:
  // Waits up to `timeoutMs` (negative: without limit) for the started program to end, and
  // with `wakeOnEndingSignal` also for the ending signal.
  ChildWait AwaitEnd(int timeoutMs, bool wakeOnEndingSignal, int* exitCode) {
    if (child_.pid <= 0) {
      *exitCode = 0;
      return ChildWait::kEnded;
    }
    int64_t deadline = PosixClock().NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
      int status = 0;
      pid_t reaped = waitpid(child_.pid, &status, WNOHANG);
      if (reaped == child_.pid || (reaped < 0 && errno == ECHILD)) {
        *exitCode = reaped == child_.pid ? ExitCodeOf(status) : 127;
        Forget();
        return ChildWait::kEnded;
      }
      if (wakeOnEndingSignal && EndingSignalArrived()) return ChildWait::kEndingSignal;
      int64_t left = timeoutMs < 0 ? -1 : deadline - PosixClock().NowMs();
      if (timeoutMs >= 0 && left <= 0) return ChildWait::kRunning;
      struct pollfd fds[2];
      nfds_t count = 0;
      if (child_.pidfd >= 0) fds[count++] = {child_.pidfd, POLLIN, 0};
      if (wakeOnEndingSignal && EndingSignalFd() >= 0) {
        fds[count++] = {EndingSignalFd(), POLLIN, 0};
      }
      int64_t slice = child_.pidfd >= 0 ? left : (left < 0 || left > 50 ? 50 : left);
      poll(fds, count, static_cast<int>(slice));
    }
  }

  // After the started program has ended: its device let go, the keyboard signals back.
  void Forget() {
    if (child_.pidfd >= 0) close(child_.pidfd);
    if (child_.device >= 0) LetDeviceGo(child_.device);
    RestoreKeyboardSignals(child_.signals);
    child_ = DeviceChild{};
  }

  DeviceChild child_;
};

}  // namespace

Process& PosixProcess() {
  static PosixProcessImpl process;
  return process;
}

}  // namespace tarvolin

// Starting programs with fork and execv, and waiting for them.
//
// The child reports a failed exec through a close-on-exec pipe, so that the door learns why a
// program could not start instead of seeing only an exit code. While the child runs, SIGINT
// and SIGQUIT typed at the terminal do not end this process (as with system(3)): a Ctrl+C
// typed for the child must not end the door that waits for it. Where ending signals are caught,
// the same signals sent by another process with kill still count.
//
// RunAndWait passes the ending signals that reach this process on to the program it waits for
// and goes on waiting, with SIGKILL once it has had 5 s to end. This process is the child
// subreaper of what the program starts: whatever it leaves running (a SysOp's DSZ script's
// children) is orphaned to this process and ended here, in the same 5 s. The program also
// inherits the read end of a pipe whose write end only this process holds
// (TARVOLIN_DOOR_ALIVE_FD names it), which closes with this process however it ends, a
// SIGKILL included. A program started on a device watches such a pipe, when it was given one,
// and takes its close as an ending signal.
//
// A program started on the caller's line (StartOnDevice) runs beside this one on a socket pair
// of ours, and the caller's line (a device opened here, standard input and output, or an
// inherited connection) stays with this process: the relay (posix_relay.h) moves the bytes
// between them (in a download on a device of ours, from a pipe of the program's output to the
// line), and the line is set for the transfer and put back after
// (transfer_line_mode.h). The program's end is waited for in poll() on a pidfd, together with
// the ending-signal pipe, the pipe of its standard error and the relay's descriptors; the
// poll also wakes at the relay filter's own time. The program gets SIGKILL when this process
// ends (PR_SET_PDEATHSIG), so that a killed adapter leaves no transfer program behind.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/codecs/port_table.h"
#include "platform/posix/posix.h"
#include "platform/posix/posix_relay.h"
#include "platform/posix/repeated_poll.h"
#include "platform/posix/transfer_line_mode.h"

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
  bool typedOnly = false;  // only those typed at the terminal are ignored
};

// Where ending signals are caught, only the keyboard signals the terminal raises are ignored,
// and a SIGINT or SIGQUIT sent with kill is still an ending signal; elsewhere both are ignored.
void IgnoreKeyboardSignals(KeyboardSignals* saved) {
  if (EndingSignalsCaught()) {
    sigaction(SIGINT, nullptr, &saved->oldInt);
    sigaction(SIGQUIT, nullptr, &saved->oldQuit);
    saved->typedOnly = true;
    IgnoreTypedKeyboardSignals(true);
    return;
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved->oldInt);
  sigaction(SIGQUIT, &ignore, &saved->oldQuit);
}

void RestoreKeyboardSignals(const KeyboardSignals& saved) {
  if (saved.typedOnly) IgnoreTypedKeyboardSignals(false);
  sigaction(SIGINT, &saved.oldInt, nullptr);
  sigaction(SIGQUIT, &saved.oldQuit, nullptr);
}

// The environment variable that names the descriptor of the pipe the door holds open.
constexpr char kDoorAliveVariable[] = "TARVOLIN_DOOR_ALIVE_FD";
// How long a program run by RunAndWait has, after an ending signal was passed on, before it
// gets SIGKILL.
constexpr int kPassedOnSignalGraceMs = 5000;

// The descriptor TARVOLIN_DOOR_ALIVE_FD names, close-on-exec from now on so that no program
// started here inherits it; -1 when the variable is unset, not a number above 2, or not an
// open pipe (the program run by hand, the variable left over).
int InheritedDoorAliveFd() {
  const char* value = std::getenv(kDoorAliveVariable);
  if (value == nullptr || *value == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  long fd = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || fd <= STDERR_FILENO || fd > 65535) return -1;
  struct stat info;
  if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISFIFO(info.st_mode)) return -1;
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

// This process ignores SIGPIPE (StartPosixProgram); a program it starts expects the default,
// and an ignored signal would stay ignored through exec.
void RestoreBrokenPipeDefault() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

// The processes whose parent is `parent`, found by looking at every process's parent in /proc.
std::vector<pid_t> ChildrenByScan(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (struct dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::string stat = std::string("/proc/") + entry->d_name + "/stat";
    int fd = open(stat.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) continue;
    buffer[n] = '\0';
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const char* nameEnd = std::strrchr(buffer, ')');
    long ppid = 0;
    if (nameEnd != nullptr && std::sscanf(nameEnd + 1, " %*c %ld", &ppid) == 1 &&
        ppid == parent) {
      children.push_back(static_cast<pid_t>(pid));
    }
  }
  closedir(proc);
  return children;
}

// Appends the pids listed in the file `path` ("pid pid ... ", each followed by a blank) to
// `children`; false when it cannot be read.
bool AppendListedChildren(const std::string& path, std::vector<pid_t>* children) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  const char* next = text.c_str();
  for (char* end = nullptr;; next = end) {
    long pid = std::strtol(next, &end, 10);
    if (end == next) break;
    if (pid > 0) children->push_back(static_cast<pid_t>(pid));
  }
  return true;
}

// The processes whose parent is this process, as /proc shows them now: the kernel's lists of
// the children of each of its threads where it keeps them (a few small files, where the scan
// opens one file for every process on the machine, many on a BBS of many nodes), else the
// scan.
std::vector<pid_t> ChildrenOfThisProcess() {
  std::vector<pid_t> children;
  DIR* tasks = opendir("/proc/self/task");
  bool listed = tasks != nullptr;
  while (listed) {
    struct dirent* entry = readdir(tasks);
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.') continue;
    // A thread that has ended since the directory was read has no children left to list.
    std::string task = std::string("/proc/self/task/") + entry->d_name;
    if (!AppendListedChildren(task + "/children", &children) && access(task.c_str(), F_OK) == 0) {
      listed = false;
    }
  }
  if (tasks != nullptr) closedir(tasks);
  return listed ? children : ChildrenByScan(getpid());
}

// A child started by Spawn: its pid, and the errno with which it could not be started (0 when
// it runs; then pid is -1, or the child has already been waited for).
struct Spawned {
  pid_t pid = -1;
  int startError = 0;
};

// This process's environment with `overrides` ("NAME=value") put in place of the variables
// they name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view variable = *entry;
    bool replaced = false;
    for (const std::string& override : overrides) {
      size_t equals = override.find('=');
      if (equals != std::string::npos &&
          variable.starts_with(std::string_view(override).substr(0, equals + 1))) {
        replaced = true;
      }
    }
    if (!replaced) variables.emplace_back(variable);
  }
  variables.insert(variables.end(), overrides.begin(), overrides.end());
  return variables;
}

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// What a program started on a device gets beyond what every started program gets.
struct DeviceSetup {
  int lineIn = -1;       // its standard input; -1: this process's own
  int lineOut = -1;      // its standard output; -1: this process's own
  int errorOut = -1;     // its standard error; -1: this process's own
  bool dieWithUs = false;  // killed when this process ends
  // Inherited descriptors of the caller's connection it is not to keep (the relay's); -1: none.
  int dropIn = -1;
  int dropOut = -1;
  // A close-on-exec descriptor of ours that it inherits all the same; -1: none.
  int keep = -1;
};

// Starts `path` with `arguments` in `directory` (empty: this one) and `environment`, set up as
// `device` says, the keyboard signals as they were before `signals` ignored them. Returns once
// the child runs the program or has failed to.
Spawned Spawn(const std::string& path, const std::vector<std::string>& arguments,
              const std::string& directory, const std::vector<std::string>& environment,
              const DeviceSetup& device, const KeyboardSignals& signals) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Spawned{-1, errno};
  std::vector<char*> argv = Pointers(arguments);
  std::vector<std::string> variables = EnvironmentWith(environment);
  std::vector<char*> envp = Pointers(variables);
  pid_t parent = getpid();

  pid_t pid = fork();
  if (pid == 0) {
    // Once the death signal is armed, a parent that is already gone shows as another one.
    if (device.dieWithUs && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) {
      _exit(127);
    }
    RestoreKeyboardSignals(signals);
    RestoreBrokenPipeDefault();
    for (int fd : {device.dropIn, device.dropOut}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    if ((directory.empty() || chdir(directory.c_str()) == 0) &&
        (device.keep < 0 || fcntl(device.keep, F_SETFD, 0) == 0) &&
        (device.lineIn < 0 || dup2(device.lineIn, STDIN_FILENO) >= 0) &&
        (device.lineOut < 0 || dup2(device.lineOut, STDOUT_FILENO) >= 0) &&
        (device.errorOut < 0 || dup2(device.errorOut, STDERR_FILENO) >= 0)) {
      execve(path.c_str(), argv.data(), envp.data());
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

// Closes our copies of the program's standard input and output (ProgramRelay::Open), which may
// be one descriptor.
void CloseProgramLine(int input, int output) {
  close(input);
  if (output != input) close(output);
}

// The program started by StartOnDevice.
struct DeviceChild {
  pid_t pid = -1;
  int pidfd = -1;   // -1 where the kernel has no pidfd: the wait then looks every 50 ms
  int device = -1;  // this process's own descriptor of the device, kept until the end
  int messages = -1;  // the read end of the pipe of its standard error, non-blocking
  KeyboardSignals signals;
  bool lineClosedTold = false;  // WaitForChild has reported the line's close
  SavedLineMode lineMode;  // how the line was set for the transfer
};

// How long the caller's line is given, once the program has ended, to take what it wrote last.
constexpr int kLastBytesMs = 5000;
// When the program is ended: how long it is given to end after SIGTERM, and the line to take
// its last bytes (lrzsz's cancel). Both are short, as the line may take nothing at all (a
// stalled caller): the program then blocks writing its cancel, and the ending is not to wait
// for a line that drains nothing.
constexpr int kEndGraceMs = 500;
constexpr int kEndLastBytesMs = 250;

class PosixChildPrograms : public ChildPrograms {
 public:
  explicit PosixChildPrograms(Clock& clock) : clock_(clock) {}

  StartOutcome RunAndWait(const std::string& path, const std::vector<std::string>& arguments,
                          int* exitCode) override {
    KeyboardSignals signals;
    IgnoreKeyboardSignals(&signals);
    // Without the pipe the program runs all the same, told of none (an inherited variable of
    // the same name must not stand for it).
    int alive[2] = {-1, -1};
    DeviceSetup setup;
    std::string aliveVariable = std::string(kDoorAliveVariable) + "=";
    if (pipe2(alive, O_CLOEXEC) == 0) {
      setup.keep = alive[0];
      aliveVariable += std::to_string(alive[0]);
    }
    // What the program starts and leaves behind comes to this process as it is orphaned, to
    // be ended here.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    Spawned child = Spawn(path, arguments, "", {aliveVariable}, setup, signals);
    if (alive[0] >= 0) close(alive[0]);
    *exitCode = 0;
    if (child.startError == 0) {
      int64_t killAtMs = -1;
      *exitCode = WaitPassingOnEndingSignals(child.pid, &killAtMs);
      EndWhatWasLeftBehind(killAtMs);
    }
    // The pipe closes once nothing of the program runs any more.
    if (alive[1] >= 0) close(alive[1]);
    RestoreKeyboardSignals(signals);
    return child.startError == 0 ? StartOutcome::kRan : OutcomeOfStartError(child.startError);
  }

  ErrorNumber StartOnDevice(const DeviceProgram& program) override {
    if (child_.pid > 0 || program.relay == nullptr) return kIllegalFunctionCall;
    if (!doorAliveLooked_) {
      doorAliveLooked_ = true;
      doorAlive_ = InheritedDoorAliveFd();
    }
    // The line: the connection's inherited descriptors, this process's standard input and
    // output, or the device, opened here and ours.
    int lineIn = STDIN_FILENO;
    int lineOut = STDOUT_FILENO;
    int device = -1;
    if (program.connectionIn >= 0) {
      if (fcntl(program.connectionIn, F_GETFL) < 0 || fcntl(program.connectionOut, F_GETFL) < 0) {
        return kDeviceUnavailable;  // a descriptor that was not inherited
      }
      lineIn = program.connectionIn;
      lineOut = program.connectionOut;
    } else if (program.device != kStandardIoPort) {
      if (ErrorNumber error =
              OpenDeviceForProgram(program.device, program.bitsPerSecond, &device)) {
        return error;
      }
      lineIn = lineOut = device;
    }
    int programLine = -1;
    int programOutput = -1;
    ErrorNumber error =
        relay_.Open(lineIn, lineOut,
                    device >= 0 ? ProgramRelay::Line::kOwn : ProgramRelay::Line::kInherited,
                    program.relay, &programLine, &programOutput);
    int messages[2] = {-1, -1};
    if (error == kNoError && pipe2(messages, O_CLOEXEC) != 0) {
      error = OutcomeOfStartError(errno) == StartOutcome::kNoMemory ? kOutOfMemory
                                                                     : kIllegalFunctionCall;
      CloseProgramLine(programLine, programOutput);
    }
    if (error != kNoError) {
      relay_.Close();
      if (device >= 0) LetDeviceGo(device);
      return error;
    }
    fcntl(messages[0], F_SETFL, O_NONBLOCK);
    messages_.clear();
    SetLineForTransfer(lineIn, lineOut, device < 0, &child_.lineMode);
    IgnoreKeyboardSignals(&child_.signals);
    DeviceSetup setup;
    setup.dieWithUs = true;
    setup.lineIn = programLine;
    setup.lineOut = programOutput;
    setup.errorOut = messages[1];
    // The program has its socket pair; the caller's line stays with this process.
    if (device < 0) {
      setup.dropIn = lineIn;
      setup.dropOut = lineOut;
    }
    Spawned child = Spawn(program.path, program.arguments, program.directory,
                          program.environment, setup, child_.signals);
    close(messages[1]);
    CloseProgramLine(programLine, programOutput);
    child_.pid = child.pid;
    child_.device = device;
    child_.messages = messages[0];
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
    return AwaitEnd(timeoutMs, true, exitCode, kLastBytesMs);
  }

  std::string TakeChildMessages() override { return std::exchange(messages_, {}); }

  void EndChild() override {
    if (child_.pid <= 0) return;
    int exitCode;
    kill(child_.pid, SIGTERM);
    if (AwaitEnd(kEndGraceMs, false, &exitCode, kEndLastBytesMs) == ChildWait::kEnded) return;
    kill(child_.pid, SIGKILL);
    AwaitEnd(-1, false, &exitCode, kEndLastBytesMs);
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

 private:
  Clock& clock_;  // the time-outs of WaitForChild

  // Waits for the program `pid` started by RunAndWait to end and gives its exit code. Each
  // ending signal that reaches this process meanwhile is sent on to it; once the first has
  // been, it gets SIGKILL when it has not ended within kPassedOnSignalGraceMs. The signal goes
  // to its pid alone, not to a process group: the program shares this process's group and
  // terminal, and a group of its own would be a background group there, stopped (SIGTTIN,
  // SIGTTOU) as soon as it touched a terminal that is the caller's line.
  // *killAtMs is when the grace after the first ending signal ends; -1 when none came.
  int WaitPassingOnEndingSignals(pid_t pid, int64_t* killAtMsOut) {
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    unsigned passedOn = 0;
    int64_t& killAtMs = *killAtMsOut;  // -1: no signal passed on yet
    bool killed = false;
    int status = 0;
    for (;;) {
      pid_t reaped = waitpid(pid, &status, WNOHANG);
      if (reaped == pid) break;
      if (reaped < 0 && errno != EINTR) {
        status = 127 << 8;  // cannot happen: the child is ours and not yet waited for
        break;
      }
      unsigned count = EndingSignalCount();
      if (count != passedOn) {
        passedOn = count;
        kill(pid, LastEndingSignal());
        if (killAtMs < 0) killAtMs = clock_.NowMs() + kPassedOnSignalGraceMs;
      }
      int64_t now = clock_.NowMs();
      if (killAtMs >= 0 && now >= killAtMs && !killed) {
        kill(pid, SIGKILL);
        killed = true;
      }
      int64_t left = killAtMs < 0 || killed ? -1 : killAtMs - now;
      // The ending-signal pipe stays readable once a signal has come: it is watched only
      // until then, and later signals still end the poll early (EINTR).
      struct pollfd fds[2];
      nfds_t watched = 0;
      if (pidfd >= 0) fds[watched++] = {pidfd, POLLIN, 0};
      if (EndingSignalCount() == 0 && EndingSignalFd() >= 0) {
        fds[watched++] = {EndingSignalFd(), POLLIN, 0};
      }
      if (pidfd < 0 && (left < 0 || left > 50)) left = 50;
      poll(fds, watched, static_cast<int>(left));
    }
    if (pidfd >= 0) close(pidfd);
    return ExitCodeOf(status);
  }

  // Ends the processes that the program run by RunAndWait left running, which have come to
  // this process as their parent (it is their subreaper), and theirs as they come too: each
  // gets the last ending signal passed on to the program, SIGTERM when none was, and SIGKILL
  // once `killAtMs` has passed (-1: kPassedOnSignalGraceMs from now). Returns once none is
  // left, all waited for.
  void EndWhatWasLeftBehind(int64_t killAtMs) {
    if (killAtMs < 0) killAtMs = clock_.NowMs() + kPassedOnSignalGraceMs;
    int signal = EndingSignalCount() > 0 ? LastEndingSignal() : SIGTERM;
    std::vector<pid_t> signalled;
    for (;;) {
      int status;
      while (waitpid(-1, &status, WNOHANG) > 0) {
      }
      // A child found here is not yet waited for, so its pid cannot be another's.
      std::vector<pid_t> children = ChildrenOfThisProcess();
      if (children.empty()) return;
      bool late = clock_.NowMs() >= killAtMs;
      for (pid_t child : children) {
        if (late) {
          kill(child, SIGKILL);
        } else if (std::find(signalled.begin(), signalled.end(), child) == signalled.end()) {
          kill(child, signal);
          signalled.push_back(child);
        }
      }
      poll(nullptr, 0, 20);
    }
  }

  // True once the door that started this process has gone: the pipe it holds open for its
  // program has closed.
  bool DoorGone() const {
    if (doorAlive_ < 0) return false;
    struct pollfd fd = {doorAlive_, 0, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  // Waits up to `timeoutMs` (negative: without limit) for the started program to end, and
  // with `wakeOnEndingSignal` also for the ending signal and for the relay's filter asking to
  // be looked at (kRunning). Once it has ended the line is given `lastBytesMs` to take what
  // it wrote last.
  ChildWait AwaitEnd(int timeoutMs, bool wakeOnEndingSignal, int* exitCode, int lastBytesMs) {
    if (child_.pid <= 0) {
      *exitCode = 0;
      return ChildWait::kEnded;
    }
    int64_t deadline = clock_.NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    // Empty before the first poll: then everything is looked at; after a poll, what it found.
    std::vector<struct pollfd> fds;
    // The relay's wait wakes each time the line has room: the descriptors, which stay open
    // until this returns, are registered once for all the waits of this call.
    RepeatedPoll poller;
    for (;;) {
      int status = 0;
      pid_t reaped = child_.pidfd < 0 || Reported(fds, child_.pidfd)
                         ? waitpid(child_.pid, &status, WNOHANG)
                         : 0;
      if (reaped == child_.pid || (reaped < 0 && errno == ECHILD)) {
        *exitCode = reaped == child_.pid ? ExitCodeOf(status) : 127;
        if (relay_.Active()) relay_.Finish(clock_, lastBytesMs);
        ReadMessages();
        Forget();
        return ChildWait::kEnded;
      }
      if (wakeOnEndingSignal &&
          (EndingSignalArrived() || (Reported(fds, doorAlive_) && DoorGone()))) {
        return ChildWait::kEndingSignal;
      }
      if (relay_.Move(fds.empty() ? nullptr : &fds) && !child_.lineClosedTold) {
        child_.lineClosedTold = true;
        if (wakeOnEndingSignal) return ChildWait::kLineClosed;
      }
      if (wakeOnEndingSignal && relay_.EndsWait()) return ChildWait::kRunning;
      int64_t now = clock_.NowMs();
      int64_t wake = relay_.WakeAtMs();
      if (wake != RelayFilter::kNoWake && wake <= now) {
        relay_.AtTime(now);
        wake = relay_.WakeAtMs();
      }
      int64_t left = timeoutMs < 0 ? -1 : deadline - now;
      if (timeoutMs >= 0 && left <= 0) return ChildWait::kRunning;
      fds.clear();
      if (child_.pidfd >= 0) fds.push_back({child_.pidfd, POLLIN, 0});
      if (child_.messages >= 0) fds.push_back({child_.messages, POLLIN, 0});
      if (wakeOnEndingSignal && EndingSignalFd() >= 0) {
        fds.push_back({EndingSignalFd(), POLLIN, 0});
      }
      // No events asked: a pipe that is never written wakes the poll only at its close.
      if (wakeOnEndingSignal && doorAlive_ >= 0) fds.push_back({doorAlive_, 0, 0});
      relay_.Watch(&fds);
      // The clock counts whole milliseconds, as poll does: a poll until the filter's time
      // wakes at it or after, never before, so the wait does not spin towards it.
      int64_t slice = child_.pidfd >= 0 ? left : (left < 0 || left > 50 ? 50 : left);
      if (wake != RelayFilter::kNoWake && (slice < 0 || wake - now < slice)) {
        slice = std::max<int64_t>(wake - now, 1);
      }
      poller.Wait(&fds, static_cast<int>(slice));
      if (Reported(fds, child_.messages)) ReadMessages();
    }
  }

  // Whether `fd` is to be looked at after the poll that filled `fds`: always before the first
  // poll (`fds` empty), else when the poll found something for it.
  static bool Reported(const std::vector<struct pollfd>& fds, int fd) {
    if (fds.empty()) return true;
    for (const struct pollfd& entry : fds) {
      if (entry.fd == fd && entry.revents != 0) return true;
    }
    return false;
  }

  // Moves what the started program has written on its standard error into messages_; at the
  // end of the pipe (the program and anything it started have closed it), closes it.
  void ReadMessages() {
    char buffer[4096];
    while (child_.messages >= 0) {
      ssize_t n = read(child_.messages, buffer, sizeof buffer);
      if (n > 0) {
        messages_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;  // all there is for now
      close(child_.messages);
      child_.messages = -1;
    }
  }

  // After the started program has ended: its device let go, the keyboard signals back.
  void Forget() {
    if (child_.pidfd >= 0) close(child_.pidfd);
    if (child_.messages >= 0) close(child_.messages);
    PutLineBack(child_.lineMode, relay_.LineClosed());
    relay_.Close();
    if (child_.device >= 0) LetDeviceGo(child_.device);
    RestoreKeyboardSignals(child_.signals);
    child_ = DeviceChild{};
  }

  DeviceChild child_;
  // The pipe held open by the door that started this process (TARVOLIN_DOOR_ALIVE_FD); -1:
  // none. Looked for at the first StartOnDevice.
  int doorAlive_ = -1;
  bool doorAliveLooked_ = false;
  ProgramRelay relay_;  // active while a program started with a relay runs
  std::string messages_;  // what the started program wrote and TakeChildMessages has not taken
};

}  // namespace

std::unique_ptr<ChildPrograms> MakePosixChildPrograms(Clock& clock) {
  return std::make_unique<PosixChildPrograms>(clock);
}

}  // namespace tarvolin

/*
 * Forks and executes a program with the descriptors, environment, identity and limits a test asks
 * for, and collects its status under a deadline; small helpers find programs and make scratch
 * files and a readerless pipe. The child applies its options in a fixed order, because later steps
 * override earlier ones or give up rights that earlier ones need. The parent keeps the pid and the
 * raw wait status, where -1 means not yet reaped; Running, Wait and the destructor share that
 * status, so a child is reaped once.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tarvolin::testing {

std::string BuiltProgram(const std::string& name) {
  return std::string(TARVOLIN_PROGRAM_DIR) + "/" + name;
}

std::string ProgramOnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With PATH "/a:/b" the first pass tests "/a/" plus the name and moves `start` to 3; the second
  // finds no colon, and substr then takes the rest.
  for (;;) {
    size_t end = directories.find(':', start);
    std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvolin-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // A test may have taken the owner's rights from the directory, and without them its entries
  // could not be removed. Errors go to `ignored` because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path full = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << bytes;
  return full.string();
}

std::string TemporaryDirectory::Read(const std::string& name) const {
  std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TemporaryDirectory::Exists(const std::string& name) const {
  return std::filesystem::exists(std::filesystem::path(path_) / name);
}

BrokenPipe::BrokenPipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  close(ends[0]);
  writeFd_ = ends[1];
}

BrokenPipe::~BrokenPipe() { close(writeFd_); }

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ > 0) return;

  // The child: its own session, the console as asked, then the program.
  setsid();
  // Exit code 126 means the setup failed, 127 that execv did. _exit leaves alone the exit handlers
  // and unflushed buffers copied from the test.
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : options.unset) unsetenv(name.c_str());
  if (!options.terminal.empty()) {
    int tty = open(options.terminal.c_str(), O_RDWR);
    if (tty < 0) _exit(126);
    // Only a session leader without a controlling terminal may take one, hence the setsid before.
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, 0);
    dup2(tty, 1);
    if (tty > 1) close(tty);
  } else if (options.lineFd >= 0) {
    dup2(options.lineFd, 0);
    dup2(options.lineFd, 1);
  } else {
    int in = open(options.inputFile.empty() ? "/dev/null" : options.inputFile.c_str(), O_RDONLY);
    int out = open(options.outputFile.empty() ? "/dev/null" : options.outputFile.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
  }
  if (!options.errorFile.empty()) {
    int error = open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (error < 0) _exit(126);
    dup2(error, 2);
  }
  if (options.outputFd >= 0) dup2(options.outputFd, 1);
  if (options.errorFd >= 0) dup2(options.errorFd, 2);
  for (auto [number, fd] : options.inherited) {
    if (number == fd) {
      fcntl(fd, F_SETFD, 0);  // dup2 onto itself would leave close-on-exec set
    } else {
      dup2(fd, number);
    }
  }
  // Closing follows every dup2, which would otherwise open the descriptor again.
  for (int fd : options.closed) close(fd);
  // The groups go first: once setuid has given up root, they can no longer be changed.
  if (options.userId >= 0 &&
      (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.groupId)) != 0 ||
       setuid(static_cast<uid_t>(options.userId)) != 0)) {
    _exit(126);
  }
  if (options.fileSizeLimit >= 0) {
    struct rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                           static_cast<rlim_t>(options.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    Wait(5000);
  }
}

bool ChildProcess::Running() {
  // A second waitpid on a reaped child fails, which the test below would take for still running.
  if (status_ != -1) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

int ChildProcess::Wait(int timeoutMs) {
  // Checks every 5 ms: a timeout of 12 is noticed at 15.
  for (int waited = 0; Running(); waited += 5) {
    if (waited >= timeoutMs) {
      kill(pid_, SIGKILL);
      // Storing the status here keeps the destructor from signalling a pid already reaped.
      waitpid(pid_, &status_, 0);
      return -1;
    }
    usleep(5000);
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // A child ended by SIGKILL (9) gives 137.
  return 128 + WTERMSIG(status_);
}

void ChildProcess::Signal(int signal) { kill(pid_, signal); }

}  // namespace tarvolin::testing

/*
 * Drives a program inside a detached tmux session. Every operation is a separate short-lived tmux
 * command run through Tmux, and the socket in directory_ is what ties them to the same server.
 * Failed commands are not reported, except that Screen turns one into an empty string.
 */
#include "tests/tmux_console.h"

#include <unistd.h>

#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {

constexpr int kCommandMs = 10000;  // for one tmux command, on a loaded machine

TmuxConsole::TmuxConsole(const std::vector<std::string>& command,
                         const std::map<std::string, std::string>& environment)
    : environment_(environment) {
  // The empty configuration file keeps the user's own tmux settings out of the test.
  std::vector<std::string> arguments = {"-f", "/dev/null", "new-session", "-d", "-x", "80",
                                        "-y", "25"};
  for (const auto& [name, value] : environment) {
    arguments.insert(arguments.end(), {"-e", name + "=" + value});
  }
  arguments.push_back(ProgramOnPath(command[0]));
  arguments.insert(arguments.end(), command.begin() + 1, command.end());
  Tmux(arguments);
}

// The members outlive this body, so the socket path is still valid for the command.
TmuxConsole::~TmuxConsole() { Tmux({"kill-server"}); }

int TmuxConsole::Tmux(const std::vector<std::string>& arguments, const std::string& outputFile) {
  std::vector<std::string> argv = {ProgramOnPath("tmux"), "-S", directory_.Path() + "/socket"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.environment = environment_;
  options.unset.push_back("TMUX");  // a test run inside tmux still gets a server of its own
  options.outputFile = outputFile;
  options.errorFile = "/dev/null";
  return ChildProcess(argv, options).Wait(kCommandMs);
}

std::string TmuxConsole::Screen() {
  std::string file = directory_.Path() + "/screen";
  if (Tmux({"capture-pane", "-p"}, file) != 0) return "";
  return directory_.Read("screen");
}

// The screen is captured anew every 20 ms or so. A timeout of 0 returns false without looking, and
// a slow capture can overrun the deadline.
bool TmuxConsole::WaitForScreen(const std::string& text, int timeoutMs) {
  for (long long deadline = NowMs() + timeoutMs; NowMs() < deadline; usleep(20000)) {
    if (Screen().find(text) != std::string::npos) return true;
  }
  return false;
}

void TmuxConsole::Keys(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) Tmux({"send-keys", key});
}

}  // namespace tarvolin::testing

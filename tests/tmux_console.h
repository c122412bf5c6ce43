// Test helper: a terminal program at a console the test can see and type on: tmux, on a server
// of the test's own, runs it in a window of 80x25; the screen is read as text and keys are
// sent by tmux's names for them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/child_process.h"

namespace tarvolin::testing {

class TmuxConsole {
 public:
  // Starts `command` (argv[0] looked up on PATH) with `environment` on top of the test's own
  // (and tmux's). Where it does not come up, or has ended, Screen() is empty.
  TmuxConsole(const std::vector<std::string>& command,
              const std::map<std::string, std::string>& environment);
  ~TmuxConsole();  // ends the server and the program with it
  TmuxConsole(const TmuxConsole&) = delete;
  TmuxConsole& operator=(const TmuxConsole&) = delete;

  // The screen as text, one line per row, trailing blanks dropped; empty once the window has
  // gone.
  std::string Screen();
  // Waits up to `timeoutMs` until `text` is on the screen.
  bool WaitForScreen(const std::string& text, int timeoutMs);
  // Sends keys by tmux's names ("C-a", "Down", "Space", "Enter", "d"), one after another.
  void Keys(const std::vector<std::string>& keys);

 private:
  int Tmux(const std::vector<std::string>& arguments, const std::string& outputFile = "");

  TemporaryDirectory directory_;  // the server's socket, the captured screens
  std::map<std::string, std::string> environment_;
};

}  // namespace tarvolin::testing

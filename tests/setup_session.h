// Test helper: the built set-up program run at an 80x25 pseudo-terminal in a directory of
// the test's, its screen read back through a ScreenModel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/pseudo_terminal.h"
#include "tests/screen_model.h"

namespace tarvolin::testing {

// Keys typed before the set-up program starts, whole lines (the last key is Enter).
struct TypedAhead {
  std::string keys;
};

class SetupSession {
 public:
  // Starts the set-up program (the built one unless `program` is given) with `options`
  // (directory, user); its console is the pseudo-terminal.
  explicit SetupSession(ChildOptions options, const std::string& program = "");
  // The same, with `typedAhead` typed at the terminal in its normal mode before the program
  // starts: the program is started once the terminal holds those keys as it was typed to.
  SetupSession(ChildOptions options, const TypedAhead& typedAhead);

  // Sends bytes as the terminal sends typed keys.
  void Type(const std::string& bytes) { console_.Type(bytes); }
  // Reads what the program writes until `ready` holds for the screen; false when it does not
  // within a few seconds.
  bool WaitUntil(const std::function<bool(const ScreenModel&)>& ready);
  // Waits until the question `prompt` waits for its answer on `row`: the row holds the prompt
  // and "? ", and the cursor stands right after them.
  bool WaitForQuestion(const std::string& prompt, int row);
  // Waits until `row` reads `text`.
  bool WaitForRow(int row, const std::string& text);
  const ScreenModel& Screen() const { return screen_; }
  // Every byte the program has written so far.
  const std::string& Output() const { return console_.Output(); }
  // The exit code once the program has ended by itself (-1 if it does not), reading its
  // output meanwhile.
  int WaitForExit();
  // For the key pause: types a key until the program ends; its exit code, -1 if it does not.
  int PressKeyUntilExit();
  bool Running() { return program_->Running(); }
  void Signal(int signal) { program_->Signal(signal); }
  int Pid() const { return program_->Pid(); }

 private:
  void ReadMore(int timeoutMs);
  PseudoTerminal console_;
  ScreenModel screen_;
  size_t fed_ = 0;
  std::unique_ptr<ChildProcess> program_;
};

// Answers the first screen's two path questions with C:\BBS\CHAIN.TXT and C:\GAMES and waits
// for the player-count question; false when a question does not come.
bool AnswerHeaderQuestions(SetupSession& setup);

// The names in a directory, sorted.
std::vector<std::string> NamesIn(const std::string& directory);
// The bytes of the regular files in and under `directory`; 0 when there is none.
uintmax_t BytesUnder(const std::string& directory);

}  // namespace tarvolin::testing

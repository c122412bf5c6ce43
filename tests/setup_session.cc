/*
 * Runs a program at a pseudo-terminal of 25 rows by 80 columns, so that a test can type to it and
 * wait for what it shows. Terminal output passes through ReadMore into a screen model, which is as
 * current as the last such read. The waits poll that model until a condition holds or kPatienceMs
 * runs out. The free functions at the end inspect a directory and answer the dialogue's first
 * questions.
 */
#include "tests/setup_session.h"

#include <algorithm>
#include <filesystem>

namespace tarvolin::testing {
namespace {

constexpr int kPatienceMs = 5000;

}  // namespace

SetupSession::SetupSession(ChildOptions options, const std::string& program)
    : console_(25, 80), screen_(25, 80) {
  options.terminal = console_.SlavePath();
  program_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{program.empty() ? BuiltProgram("tarvoset") : program}, options);
}

SetupSession::SetupSession(ChildOptions options, const TypedAhead& typedAhead)
    : console_(25, 80, PseudoTerminal::Mode::kNormal), screen_(25, 80) {
  console_.HoldSlaveOpen();
  console_.Type(typedAhead.keys);
  long long deadline = NowMs() + kPatienceMs;
  // The program starts only after this loop, so the keys are already waiting for it; when the
  // deadline passes first, it starts all the same.
  while (console_.ReadableOnSlave() < static_cast<int>(typedAhead.keys.size()) &&
         NowMs() < deadline) {
    console_.ReadQuiet(10, 10);  // the terminal's echo
  }
  options.terminal = console_.SlavePath();
  program_ = std::make_unique<ChildProcess>(std::vector<std::string>{BuiltProgram("tarvoset")},
                                            options);
}

void SetupSession::ReadMore(int timeoutMs) {
  console_.ReadQuiet(timeoutMs, timeoutMs);
  // Output() keeps growing, so only the part past fed_ is fed; feeding a byte twice would draw it
  // twice.
  screen_.Feed(std::string_view(console_.Output()).substr(fed_));
  fed_ = console_.Output().size();
}

bool SetupSession::WaitUntil(const std::function<bool(const ScreenModel&)>& ready) {
  long long deadline = NowMs() + kPatienceMs;
  for (;;) {
    ReadMore(0);
    if (ready(screen_)) return true;
    if (NowMs() > deadline) return false;
    ReadMore(10);
  }
}

bool SetupSession::WaitForQuestion(const std::string& prompt, int row) {
  std::string shown = prompt + "?";  // the blank after it is the row's trailing blank
  return WaitUntil([&](const ScreenModel& screen) {
    // Columns count from 0: a 36-character prompt has its "?" in column 36 and its blank in 37,
    // which leaves the cursor in 38.
    return screen.Row(row) == shown && screen.CursorRow() == row &&
           screen.CursorColumn() == static_cast<int>(shown.size()) + 1;
  });
}

bool SetupSession::WaitForRow(int row, const std::string& text) {
  return WaitUntil([&](const ScreenModel& screen) { return screen.Row(row) == text; });
}

int SetupSession::WaitForExit() {
  long long deadline = NowMs() + kPatienceMs;
  while (program_->Running() && NowMs() < deadline) ReadMore(10);
  int code = program_->Wait(1000);
  // Takes in what the program wrote just before it ended.
  ReadMore(20);
  return code;
}

int SetupSession::PressKeyUntilExit() {
  long long deadline = NowMs() + kPatienceMs;
  while (program_->Running() && NowMs() < deadline) {
    // Keys typed before the pause has dropped the typed-ahead ones are dropped with them.
    Type("x");
    ReadMore(20);
  }
  return WaitForExit();
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order; sorting lets callers compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

uintmax_t BytesUnder(const std::string& directory) {
  uintmax_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
    std::error_code sizeError;
    if (entry.is_regular_file(sizeError)) bytes += entry.file_size(sizeError);
  }
  return bytes;
}

// Returns with the player count still unanswered, for the caller to type.
bool AnswerHeaderQuestions(SetupSession& setup) {
  if (!setup.WaitForQuestion("What is the full path to your drop file", 2)) return false;
  setup.Type("C:\\BBS\\CHAIN.TXT\r");
  if (!setup.WaitForQuestion("What is the full path to your Kestrion directory", 4)) return false;
  setup.Type("C:\\GAMES\r");
  return setup.WaitForQuestion("How many players will be in the game", 5);
}

}  // namespace tarvolin::testing

#include "common/ending.h"

#include <cstdlib>
#include <map>

#include "common/console.h"
#include "common/errors.h"
#include "platform/keyboard.h"
#include "platform/platform.h"

namespace tarvolin {
namespace {

// The pause before the key pause takes keys, so that a key already on its way does not end
// it unread (the original's fixed busy loop).
constexpr int kKeyPauseSettleMs = 250;

bool interactive = false;
std::map<int, std::function<void()>> toClose;
int nextToken = 1;

[[noreturn]] void Exit() {
  Sys().terminal->RestoreMode();
  Sys().process->Exit(0);
  std::abort();  // Exit does not return
}

}  // namespace

void NoteConsoleState() {
  interactive = Sys().terminal->InputIsTerminal() && Sys().terminal->OutputIsTerminal();
  Sys().terminal->EnterRawMode();
}

bool ConsoleIsInteractive() { return interactive; }

void NeverMakeKeyPause() { interactive = false; }

int CloseAtEnding(std::function<void()> close) {
  toClose[nextToken] = std::move(close);
  return nextToken++;
}

void ForgetAtEnding(int token) { toClose.erase(token); }

void CloseEverything() {
  while (!toClose.empty()) {
    auto newest = std::prev(toClose.end());
    std::function<void()> close = std::move(newest->second);
    toClose.erase(newest);
    try {
      close();
    } catch (const RuntimeError&) {
    }
  }
}

void EndProgram() {
  CloseEverything();
  Exit();
}

void EndAfterFailure() {
  CloseEverything();
  if (interactive) {
    WriteLineEnd();
    WriteText("Hit any key to return to system");
    Sys().clock->SleepMs(kKeyPauseSettleMs);
    DiscardKeys();
    ReadKey();
    WriteLineEnd();
  }
  Exit();
}

void BreakEnding() {
  DiscardKeys();
  WriteText("*Break*");
  EndAfterFailure();
}

}  // namespace tarvolin

// How a program ends: after its last step, after a failure, or after a break.
//
// Whatever must be closed at any ending (open files, the caller line) is registered while it
// is open; every ending closes what is registered, newest first, flushing what was written.
#pragma once

#include <functional>

namespace tarvolin {

// Notes, at start, whether standard input and standard output are both the console; only
// then is the key pause made. Also puts a terminal keyboard into raw mode.
void NoteConsoleState();
bool ConsoleIsInteractive();
// For a program whose standard input and output carry something else than the console: no
// key pause, whatever they are.
void NeverMakeKeyPause();

// Registers `close` to be run at the program's ending; the token undoes that.
int CloseAtEnding(std::function<void()> close);
void ForgetAtEnding(int token);
// Runs and forgets everything registered, newest first. An error raised by one of them is
// dropped: once the ending has started nothing more is trapped or reported.
void CloseEverything();

// Closes everything, restores the terminal and exits with code 0, with no message.
[[noreturn]] void EndProgram();
// The ending after a failure report or a break: closes everything, makes the key pause when
// the console is interactive, restores the terminal, exits with code 0.
[[noreturn]] void EndAfterFailure();
// The break ending: drops the keys typed so far, writes "*Break*" at the cursor and ends as
// after a failure.
[[noreturn]] void BreakEnding();

}  // namespace tarvolin

// Running a command text as the DOS command interpreter would, with the caller line lent to
// the program it starts.
#pragma once

#include <functional>
#include <optional>

#include "common/program.h"
#include "common/text.h"
#include "door/caller_line.h"
#include "platform/services.h"

namespace tarvolin {

// The longest command text the interpreter takes.
constexpr size_t kMaxCommandLength = 124;

// Runs `commandText` (command_start.h says how it is started, with `services`) and waits until
// it ends. While it runs the caller line's port is lent out (SuspendLine) and the session's
// terminal is in the mode the door found it in; both are taken back afterwards (ResumeLine).
// A program that is not found gives the local line "Bad command or file name" and a normal
// return, as the interpreter does. Raises 5 "Illegal function call" for a text longer than 124
// bytes, before anything is started or the line is touched; after the line is taken back, 7
// "Out of memory" when the host had not the memory to start the program and 5 when it could
// not start it for another reason. Returns the program's exit code (128 + the signal's number
// when a signal ended it); nullopt when no program was found. `ended`, when given, is called
// with that result as soon as the program has ended, before the line is taken back, so that
// what it records stands even when taking the line back ends the door (a hang-up).
std::optional<int> RunCommand(const Services& services, Session& session, const Text& commandText,
                              CallerLine& line,
                              const std::function<void(std::optional<int>)>& ended = {});

}  // namespace tarvolin

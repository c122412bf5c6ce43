#include "common/program.h"

#include <new>

#include "common/console.h"
#include "common/ending.h"
#include "common/errors.h"
#include "platform/platform.h"

namespace tarvolin {

void RunProgram(Program program, const std::function<void()>& steps) {
  try {
    SetProgram(program);
    NoteConsoleState();
    StartConsole();
  } catch (const std::bad_alloc&) {
    Sys().terminal->Write("\r\nOut of memory\r\n");
    Sys().terminal->RestoreMode();
    Sys().process->Exit(0);
  }
  try {
    steps();
  } catch (const RuntimeError& error) {
    ReportFailure(error);
  } catch (const std::bad_alloc&) {
    ReportFailure(RuntimeError{kOutOfMemory, 0, 0});
  }
  EndProgram();
}

}  // namespace tarvolin

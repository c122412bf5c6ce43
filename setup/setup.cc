#include "setup/setup.h"

#include "common/console.h"
#include "common/program.h"

namespace tarvolin {
namespace {

void Dialogue() { ClearScreen(); }

}  // namespace

void RunSetup() { RunProgram(Program::kSetup, Dialogue); }

}  // namespace tarvolin

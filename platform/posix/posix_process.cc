// The end of the process.
#include <cstdlib>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

class PosixProcessImpl : public Process {
 public:
  [[noreturn]] void Exit(int code) override { std::exit(code); }
};

}  // namespace

Process& PosixProcess() {
  static PosixProcessImpl process;
  return process;
}

}  // namespace tarvolin

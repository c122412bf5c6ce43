// The process itself: how it ends.
#pragma once

namespace tarvolin {

class Process {
 public:
  virtual ~Process() = default;
  // Ends the process with `code`; never returns.
  [[noreturn]] virtual void Exit(int code) = 0;
};

}  // namespace tarvolin

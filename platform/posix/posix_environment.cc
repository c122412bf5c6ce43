// The process environment.
#include <cstdlib>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

class PosixEnvironmentImpl : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }
};

}  // namespace

Environment& PosixEnvironment() {
  static PosixEnvironmentImpl environment;
  return environment;
}

}  // namespace tarvolin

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

std::unique_ptr<Environment> MakePosixEnvironment() {
  return std::make_unique<PosixEnvironmentImpl>();
}

}  // namespace tarvolin

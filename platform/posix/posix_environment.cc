// The process environment.
#include <cstdlib>

#include "platform/posix/posix.h"

namespace tarvolin {
namespace {

// Goes straight to getenv and setenv and caches nothing, so Get sees what Set stored.
class PosixEnvironmentImpl : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // Copied, because a later setenv may invalidate the pointer.
    return std::string(value);
  }

  void Set(const std::string& name, const std::string& value) override {
    // The 1 replaces an existing value.
    setenv(name.c_str(), value.c_str(), 1);
  }
};

}  // namespace

std::unique_ptr<Environment> MakePosixEnvironment() {
  return std::make_unique<PosixEnvironmentImpl>();
}

}  // namespace tarvolin

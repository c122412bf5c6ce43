// The platform's environment for tests.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace tarvolin {

// The map is public, so a test can fill in variables beforehand and look afterwards at what Set
// stored.
class FakeEnvironment : public Environment {
 public:
  std::map<std::string, std::string> variables;
  std::optional<std::string> Get(const std::string& name) override;
  void Set(const std::string& name, const std::string& value) override;
};

}  // namespace tarvolin

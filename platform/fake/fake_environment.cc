/*
 * Keeps variables in a map, where one set to an empty value is still found and so differs from one
 * not set.
 */
#include "platform/fake/fake_environment.h"

namespace tarvolin {

std::optional<std::string> FakeEnvironment::Get(const std::string& name) {
  auto found = variables.find(name);
  if (found == variables.end()) return std::nullopt;
  return found->second;
}

void FakeEnvironment::Set(const std::string& name, const std::string& value) {
  variables[name] = value;
}

}  // namespace tarvolin

// The process environment (COMSPEC, PATH, the TARVOLIN_* port and drive settings).
#pragma once

#include <optional>
#include <string>

namespace tarvolin {

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of a variable; nullopt when it is not set (an empty value is a value).
  virtual std::optional<std::string> Get(const std::string& name) = 0;
  // Sets a variable for this program and the programs it starts from now on.
  virtual void Set(const std::string& name, const std::string& value) = 0;
};

}  // namespace tarvolin

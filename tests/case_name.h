// The name each case of a table-driven test shows in the test's name.
#pragma once

#include <string>

namespace tarvolin {

// For INSTANTIATE_TEST_SUITE_P: a case's name is the `name` member of its row. A named object,
// not a lambda, since a lambda there would shadow the `info` of the function the macro writes.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace tarvolin

// The sample files the tests read from the source tree's tests/fixtures/.
#pragma once

#include <string>

namespace tarvolin {

// The bytes of tests/fixtures/<name> (a path below that folder), or none when it can't be read.
std::string FixtureBytes(const std::string& name);

}  // namespace tarvolin

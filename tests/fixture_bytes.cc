/*
 * Streams a sample file's whole buffer into a string; a failed open gives an empty string, not an
 * exception.
 */
#include "tests/fixture_bytes.h"

#include <fstream>
#include <sstream>

namespace tarvolin {

std::string FixtureBytes(const std::string& name) {
  std::ifstream file(std::string(TARVOLIN_SOURCE_DIR) + "/tests/fixtures/" + name,
                     std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace tarvolin

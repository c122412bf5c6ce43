// The fuzz targets' one check: a property of a reader that must hold for every input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tarvolin {

// Does nothing when `holds`; otherwise names the property on standard error and aborts, so
// that libFuzzer reports the input and keeps it as a crash file.
inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace tarvolin

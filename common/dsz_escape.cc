/*
 * The setting is compared as whole text, so "01" or "1 " is refused, not read as a number.
 */
#include "common/dsz_escape.h"

namespace tarvolin {

std::optional<bool> DszEscapeOf(const std::optional<Text>& setting) {
  if (!setting || *setting == "0") return false;
  if (*setting == "1") return true;
  return std::nullopt;
}

}  // namespace tarvolin

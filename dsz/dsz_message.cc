/*
 * Adds the prefix and line feed itself, so callers pass bare text.
 */
#include "dsz/dsz_message.h"

#include <string>

namespace tarvolin {

void TellSysop(ThisProcess& process, std::string_view message) {
  process.WriteError("dsz: " + std::string(message) + "\n");
}

}  // namespace tarvolin

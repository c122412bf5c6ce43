#include "dsz/dsz_message.h"

#include <string>

#include "platform/platform.h"

namespace tarvolin {

void TellSysop(std::string_view message) {
  Sys().thisProcess->WriteError("dsz: " + std::string(message) + "\n");
}

}  // namespace tarvolin

/*
 * Sorts a port value by its prefix into a handed-over descriptor, a Telnet connection or a device
 * path; nothing is opened or looked up here.
 */
#include "dsz/caller_port.h"

#include <string_view>

namespace tarvolin {
namespace {

// The descriptor number `text` is: one to four decimal digits; -1 for anything else.
int DescriptorNumber(std::string_view text) {
  // Four digits keep the number at 9999 or less, so the sum below cannot overflow.
  if (text.empty() || text.size() > 4) return -1;
  int number = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return -1;
    number = number * 10 + (digit - '0');
  }
  return number;
}

}  // namespace

std::optional<CallerPort> ReadCallerPort(const std::string& value) {
  std::string_view text = value;
  if (text.starts_with("fd:")) {
    int fd = DescriptorNumber(text.substr(3));
    if (fd < 0) return std::nullopt;
    return CallerPort{CallerPort::kInherited, "", fd, fd};
  }
  if (text.starts_with("telnet:")) {
    // Tested before the number, since DescriptorNumber gives -1 for "stdio" and the value would be
    // refused.
    if (text.substr(7) == "stdio") return CallerPort{CallerPort::kTelnet, "", 0, 1};
    int fd = DescriptorNumber(text.substr(7));
    if (fd < 0) return std::nullopt;
    return CallerPort{CallerPort::kTelnet, "", fd, fd};
  }
  return CallerPort{CallerPort::kDevice, value};
}

}  // namespace tarvolin

/*
 * Runs ReadCallerPort over a table of values, both those it accepts and those it must refuse
 * instead of taking them for a device path.
 */
#include "dsz/caller_port.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(CallerPort, ValuesNameTheirLine) {
  struct Case {
    const char* value;
    bool valid;
    CallerPort::Kind kind;
    // Not compared for a refused value, and neither is `kind`: the loop goes on to the next case
    // first.
    int in, out;
  } cases[] = {
      {"/dev/ttyS0", true, CallerPort::kDevice, -1, -1},
      {"stdio", true, CallerPort::kDevice, -1, -1},
      {"fd:7", true, CallerPort::kInherited, 7, 7},
      {"fd:0", true, CallerPort::kInherited, 0, 0},
      {"telnet:12", true, CallerPort::kTelnet, 12, 12},
      {"telnet:stdio", true, CallerPort::kTelnet, 0, 1},
      {"fd:", false, {}, 0, 0},
      {"fd:-1", false, {}, 0, 0},
      {"fd:7x", false, {}, 0, 0},
      {"fd:12345", false, {}, 0, 0},
      {"telnet:", false, {}, 0, 0},
      {"telnet:STDIO", false, {}, 0, 0},
      {"telnet: 5", false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<CallerPort> port = ReadCallerPort(c.value);
    ASSERT_EQ(port.has_value(), c.valid) << c.value;
    if (!port) continue;
    EXPECT_EQ(port->kind, c.kind) << c.value;
    EXPECT_EQ(port->in, c.in) << c.value;
    EXPECT_EQ(port->out, c.out) << c.value;
    // A device keeps the whole value as its text; "stdio" without a prefix is one of these.
    if (c.kind == CallerPort::kDevice) {
      EXPECT_EQ(port->device, c.value);
    }
  }
}

}  // namespace
}  // namespace tarvolin

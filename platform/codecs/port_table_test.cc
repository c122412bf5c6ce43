/*
 * Checks how port values are parsed and when the console is kept apart from the caller. Both tests
 * walk a table of rows and add the row's values to each failure message, since the loop hides
 * which row failed.
 */
#include "platform/codecs/port_table.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_environment.h"

namespace tarvolin {
namespace {

TEST(PortTable, InheritedConnections) {
  struct Row {
    const char* value;
    bool connection, malformed;
    // Rows without a connection leave these defaults, which are then not compared.
    int input = 0, output = 0;
    bool standardIo = false, telnet = false;
  } rows[] = {
      {"stdio", true, false, 0, 1, true, false},
      {"telnet:stdio", true, false, 0, 1, true, true},
      {"fd:0", true, false, 0, 0, false, false},
      {"fd:17", true, false, 17, 17, false, false},
      {"telnet:5", true, false, 5, 5, false, true},
      {"/dev/ttyS0", false, false},
      {"fd", false, false},  // a device path like any other name
      {"STDIO", false, false},
      {"fd:", false, true},
      {"fd:x", false, true},
      {"fd:-1", false, true},
      {"fd:+1", false, true},
      {"fd: 1", false, true},
      {"fd:1 ", false, true},
      {"fd:99999999999", false, true},
      {"telnet:", false, true},
      {"telnet:-1", false, true},
      {"telnet:fd:3", false, true},
  };
  for (const Row& row : rows) {
    // Starts true, so that the rows expecting false prove that the function clears it.
    bool malformed = true;
    std::optional<InheritedConnection> connection = ReadInheritedConnection(row.value, &malformed);
    EXPECT_EQ(connection.has_value(), row.connection) << row.value;
    EXPECT_EQ(malformed, row.malformed) << row.value;
    // Without a connection there is nothing to compare, and dereferencing an empty optional is
    // undefined.
    if (!connection) continue;
    EXPECT_EQ(connection->input, row.input) << row.value;
    EXPECT_EQ(connection->output, row.output) << row.value;
    EXPECT_EQ(connection->standardIo, row.standardIo) << row.value;
    EXPECT_EQ(connection->telnet, row.telnet) << row.value;
  }
}

// The value fd:x names no usable connection but still counts as apart, because it begins as one
// does.
TEST(PortTable, ConsoleApartForEveryInheritedConnectionOnEitherPort) {
  struct Row {
    // nullptr leaves the variable unset, while "" sets it to an empty value.
    const char* com1;
    const char* com2;
    bool apart;
  } rows[] = {{nullptr, nullptr, false}, {"/dev/ttyS0", "", false}, {"stdio", nullptr, true},
              {nullptr, "telnet:3", true}, {"fd:4", "/dev/ttyS1", true},
              {"telnet:stdio", nullptr, true}, {"fd:x", nullptr, true}};
  for (const Row& row : rows) {
    // A new environment for each row, so that no setting carries over to the next.
    FakeEnvironment environment;
    if (row.com1) environment.Set("TARVOLIN_COM1", row.com1);
    if (row.com2) environment.Set("TARVOLIN_COM2", row.com2);
    EXPECT_EQ(ConsoleApartFromCaller(environment), row.apart)
        << (row.com1 ? row.com1 : "-") << " " << (row.com2 ? row.com2 : "-");
  }
}

}  // namespace
}  // namespace tarvolin

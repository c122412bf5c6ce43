// The door's first steps, run for real: a missing or short TARVOLIN.CFG ends it through the
// failure report, at once when its output is redirected, after a key at a terminal.
#include <gtest/gtest.h>

#include <regex>

#include "tests/child_process.h"
#include "tests/pseudo_terminal.h"

namespace tarvolin::testing {
namespace {

const std::regex kAddress("[0-9A-F]{4}:[0-9A-F]{4}");

std::string ReportFor(const std::string& message) {
  return "\r\n" + message + " in line No line number in module TARVOLIN at address ";
}

TEST(DoorStart, RedirectedOutputEndsWithTheReportAndExitsAtOnce) {
  struct Case {
    const char* config;  // nullptr: no TARVOLIN.CFG
    const char* message;
  } cases[] = {{nullptr, "File not found"}, {"C:\\BBS\\CHAIN.TXT\r\n", "Input past end of file"}};
  for (const Case& c : cases) {
    TemporaryDirectory node;
    if (c.config) node.Write("TARVOLIN.CFG", c.config);
    ChildOptions options;
    options.directory = node.Path();
    options.outputFile = node.Path() + "/out";
    ChildProcess door({BuiltProgram("tarvolin")}, options);
    EXPECT_EQ(door.Wait(5000), 0);
    std::string out = node.Read("out");
    std::string expected = ReportFor(c.message);
    ASSERT_GE(out.size(), expected.size() + 11) << out;
    std::string tail = out.substr(out.size() - expected.size() - 11);
    EXPECT_EQ(tail.substr(0, expected.size()), expected);
    EXPECT_TRUE(std::regex_match(tail.substr(expected.size(), 9), kAddress)) << tail;
    EXPECT_EQ(tail.substr(tail.size() - 2), "\r\n");
  }
}

TEST(DoorStart, AtATerminalTheReportWaitsForAKey) {
  TemporaryDirectory node;
  PseudoTerminal console;
  ChildOptions options;
  options.directory = node.Path();
  options.terminal = console.SlavePath();
  ChildProcess door({BuiltProgram("tarvolin")}, options);
  ASSERT_TRUE(console.WaitFor("Hit any key to return to system", 5000)) << console.Output();
  EXPECT_NE(console.Output().find(ReportFor("File not found")), std::string::npos);
  size_t report = console.Output().find(ReportFor("File not found"));
  EXPECT_EQ(console.Output().substr(report + ReportFor("File not found").size() + 9),
            "\r\n\r\nHit any key to return to system");
  console.ReadQuiet(500, 500);
  EXPECT_TRUE(door.Running()) << "waits for a key";
  console.Type("x");
  EXPECT_EQ(door.Wait(5000), 0);
}

}  // namespace
}  // namespace tarvolin::testing

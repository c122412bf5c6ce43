// The door with its local console in the states a BBS may leave it in: a pipe whose reader has
// gone, standard descriptors closed. None of them may end the visit or reach the caller.
#include <gtest/gtest.h>

#include "tests/door_node.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 5000;

ChildOptions OnStandardIo(const DoorNode& node) {
  ChildOptions options = node.Options();
  options.environment["TARVOLIN_COM1"] = "stdio";
  options.outputFile.clear();
  options.terminal = node.caller.SlavePath();
  return options;
}

// Runs the door to its key wait and quits there: the caller must get the menu, and nothing
// else, and the door must end normally.
void ExpectAVisitToTheMenuAndBack(DoorNode& node, const ChildOptions& options) {
  std::unique_ptr<ChildProcess> door = node.StartDoor(options);
  ASSERT_TRUE(node.caller.WaitFor(MenuBytes(false), kDeadlineMs)) << node.caller.Output();
  ASSERT_TRUE(WaitUntilInKeyWait(door->Pid(), kDeadlineMs));
  node.caller.Type("q");
  EXPECT_EQ(door->Wait(kDeadlineMs), 0);
  node.caller.ReadQuiet(50, 500);
  EXPECT_EQ(node.caller.Output(), MenuBytes(false));
}

TEST(DoorConsole, AConsoleNobodyReadsIsWrittenAsIfRead) {
  {
    SCOPED_TRACE("standard output, the caller on a serial line");
    DoorNode node;
    BrokenPipe console;
    ChildOptions options = node.Options();
    options.outputFile.clear();
    options.outputFd = console.WriteFd();
    ExpectAVisitToTheMenuAndBack(node, options);
  }
  {
    SCOPED_TRACE("standard error, the caller on standard input and output");
    DoorNode node;
    BrokenPipe console;
    ChildOptions options = OnStandardIo(node);
    options.errorFd = console.WriteFd();
    ExpectAVisitToTheMenuAndBack(node, options);
  }
}

TEST(DoorConsole, ClosedStandardDescriptorsAreTakenByNothingOfTheDoors) {
  struct Case {
    const char* name;
    std::vector<int> closed;
  } cases[] = {
      {"input", {0}}, {"output", {1}}, {"error", {2}}, {"all three", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorNode node;
    ChildOptions options = node.Options();
    options.closed = c.closed;
    ExpectAVisitToTheMenuAndBack(node, options);
  }
}

}  // namespace
}  // namespace tarvolin::testing

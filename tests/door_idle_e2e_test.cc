// The door's inactivity limit run for real on a pseudo-terminal: a caller who types nothing
// gets the menu, then the reason on a row of its own, and the door ends as after Q; a setting
// the door cannot take ends it at the start with one local line and nothing for the caller.
#include <gtest/gtest.h>

#include "tests/door_node.h"

namespace tarvolin::testing {
namespace {

constexpr int kDeadlineMs = 20000;  // far beyond what any of these takes

TEST(DoorIdle, NoKeyForTheLimitSendsTheReasonAndEndsTheDoor) {
  struct Case {
    const char* setting;
    const char* secondsLeft;  // CHAIN.TXT line 16
    long long limitMs;
    const char* waited;
  } cases[] = {
      {"1", "line 16", 1000, "1 second"},
      {"600", "     2.00", 2000, "2 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waited);
    DoorNode node;
    node.WriteDropFile({{16, c.secondsLeft}});
    ChildOptions options = node.Options();
    options.environment["TARVOLIN_IDLE_SECONDS"] = c.setting;
    long long started = NowMs();
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    const std::string told =
        MenuBytes(false) + "\r\nNo key for " + c.waited + ": back to the BBS.\r\n";
    EXPECT_TRUE(node.caller.WaitFor(told, kDeadlineMs)) << node.caller.Output();
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    EXPECT_GE(NowMs() - started, c.limitMs) << "not before the limit";
    node.caller.ReadQuiet(50, 500);
    EXPECT_EQ(node.caller.Output(), told);
    EXPECT_EQ(node.LocalOutput(), LocalScreenBytes() + "No key from the caller for " +
                                      c.waited + ": back to the BBS.\r\n");
  }
}

TEST(DoorIdle, ABadSettingEndsTheDoorAtTheStartWithALocalLine) {
  for (const char* setting : {"-1", "86401", "abc", " 5", ""}) {
    SCOPED_TRACE(std::string("\"") + setting + "\"");
    DoorNode node;
    ChildOptions options = node.Options();
    options.environment["TARVOLIN_IDLE_SECONDS"] = setting;
    std::unique_ptr<ChildProcess> door = node.StartDoor(options);
    EXPECT_EQ(door->Wait(kDeadlineMs), 0);
    EXPECT_EQ(node.LocalOutput(),
              "TARVOLIN_IDLE_SECONDS must be whole seconds from 0 (no limit) to 86400.\r\n");
    node.caller.ReadQuiet(50, 500);
    EXPECT_EQ(node.caller.Output(), "") << "nothing for the caller";
  }
}

}  // namespace
}  // namespace tarvolin::testing

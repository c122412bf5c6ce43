#include "common/keyboard.h"

#include <gtest/gtest.h>

#include "platform/codecs/key_decoder.h"
#include "platform/codecs/keys.h"
#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

TEST(Keyboard, ALoneEscWaitsForTheTimeOutOnTheClock) {
  FakeServices fake;
  DiscardKeys();
  fake.terminal.Type("\x1b");
  int64_t start = fake.clock.now;
  EXPECT_EQ(ReadKey(), 0x1B);
  EXPECT_EQ(fake.clock.now - start, kEscapeTimeoutMs);
  fake.terminal.Type("\x1b[A\x1b" "a");
  start = fake.clock.now;
  EXPECT_EQ(ReadKey(), kKeyUp);
  EXPECT_EQ(ReadKey(), ScanKey(0x1E));
  EXPECT_EQ(fake.clock.now, start) << "a complete sequence needs no time-out";
}

TEST(Keyboard, ASequenceCutByTheTimeOutIsNoKey) {
  FakeServices fake;
  DiscardKeys();
  fake.terminal.typedLater = {"x\x1b[1;", "5D"};
  EXPECT_EQ(ReadKey(), 'x');
  // The rest of the sequence comes after the time-out: what was held is no key.
  EXPECT_EQ(ReadKey(), kKeyUnknown);
  EXPECT_EQ(ReadKey(), '5');
}

TEST(Keyboard, RedirectedInputGivesItsBytesAsTheyAreThenItsEndAgainAndAgain) {
  FakeServices fake;
  DiscardKeys();
  fake.terminal.inputIsTerminal = false;
  fake.terminal.Type("\x1b[A\x7f");
  for (int expected : {0x1B, int{'['}, int{'A'}, 0x7F}) EXPECT_EQ(ReadKey(), expected);
  EXPECT_EQ(ReadKey(), kKeyEndOfInput);
  EXPECT_EQ(ReadKey(), kKeyEndOfInput);
  fake.terminal.Type("z");  // a later input (another test's) is read again
  EXPECT_EQ(ReadKey(), 'z');
}

TEST(Keyboard, BreakKeyTypedTakesOnlyTheBreakKey) {
  FakeServices fake;
  DiscardKeys();
  fake.terminal.Type("ab\x03" "c");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(BreakKeyTyped());
  EXPECT_FALSE(BreakKeyTyped());
  for (int expected : {'a', 'b', 'c'}) EXPECT_EQ(ReadKey(), expected);
}

}  // namespace
}  // namespace tarvolin

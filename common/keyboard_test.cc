/*
 * Drives Keyboard over a fake terminal and clock, so that waits can be measured exactly without
 * real time passing. The cases cover how bytes become keys: escape sequences whole or cut short,
 * redirected input, and a break key among others.
 */
#include "common/keyboard.h"

#include <gtest/gtest.h>

#include "platform/codecs/key_decoder.h"
#include "platform/codecs/keys.h"
#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

TEST(Keyboard, ALoneEscWaitsForTheTimeOutOnTheClock) {
  FakeServices fake;
  Keyboard keyboard(fake.terminal);
  fake.terminal.Type("\x1b");
  int64_t start = fake.clock.now;
  EXPECT_EQ(keyboard.ReadKey(), 0x1B);
  EXPECT_EQ(fake.clock.now - start, kEscapeTimeoutMs);
  // The literal is split because "\x1ba" would be read as one longer hex escape.
  fake.terminal.Type("\x1b[A\x1b" "a");
  start = fake.clock.now;
  EXPECT_EQ(keyboard.ReadKey(), kKeyUp);
  EXPECT_EQ(keyboard.ReadKey(), ScanKey(0x1E));
  EXPECT_EQ(fake.clock.now, start) << "a complete sequence needs no time-out";
}

TEST(Keyboard, ASequenceCutByTheTimeOutIsNoKey) {
  FakeServices fake;
  Keyboard keyboard(fake.terminal);
  fake.terminal.typedLater = {"x\x1b[1;", "5D"};
  EXPECT_EQ(keyboard.ReadKey(), 'x');
  // The rest of the sequence comes after the time-out: what was held is no key.
  EXPECT_EQ(keyboard.ReadKey(), kKeyUnknown);
  // The time-out ended the old sequence, so the late 5 is decoded as a key of its own.
  EXPECT_EQ(keyboard.ReadKey(), '5');
}

TEST(Keyboard, RedirectedInputGivesItsBytesAsTheyAreThenItsEndAgainAndAgain) {
  FakeServices fake;
  Keyboard keyboard(fake.terminal);
  // Set after the keyboard is made: it asks the terminal about this for each byte, not once at
  // construction.
  fake.terminal.inputIsTerminal = false;
  fake.terminal.Type("\x1b[A\x7f");
  // The decoder is bypassed, so these bytes do not become the Up key.
  for (int expected : {0x1B, int{'['}, int{'A'}, 0x7F}) EXPECT_EQ(keyboard.ReadKey(), expected);
  EXPECT_EQ(keyboard.ReadKey(), kKeyEndOfInput);
  EXPECT_EQ(keyboard.ReadKey(), kKeyEndOfInput);
  fake.terminal.Type("z");  // a later input (another test's) is read again
  EXPECT_EQ(keyboard.ReadKey(), 'z');
}

TEST(Keyboard, BreakKeyTypedTakesOnlyTheBreakKey) {
  FakeServices fake;
  Keyboard keyboard(fake.terminal);
  fake.terminal.Type("ab\x03" "c");
  // This takes all the typed keys into the queue, so the break key must be found there, behind a
  // and b.
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_TRUE(keyboard.BreakKeyTyped());
  EXPECT_FALSE(keyboard.BreakKeyTyped());
  for (int expected : {'a', 'b', 'c'}) EXPECT_EQ(keyboard.ReadKey(), expected);
}

}  // namespace
}  // namespace tarvolin

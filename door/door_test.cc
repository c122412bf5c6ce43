// The whole door on the fake platform, for what no real peer shows: modem lines held low,
// keys typed at the local console during the waits, time passing by the hour.
#include "door/door.h"

#include <gtest/gtest.h>

#include "common/console.h"
#include "platform/fake/fake_platform.h"
#include "platform/keyboard.h"

namespace tarvolin {
namespace {

class DoorTest : public testing::Test {
 protected:
  void SetUp() override {
    DiscardKeys();
    fake.files.AddFile("/work/TARVOLIN.CFG", "C:\\BBS\\CHAIN.TXT\r\nC:\\GAME\r\n40\r\n3\r\n");
    std::string drop;
    for (int n = 1; n <= 32; ++n) {
      const char* value = n == 1 ? "40" : n == 14 ? "0" : n == 21 ? "1" : n == 22 ? "The BBS"
                        : n == 23 ? "Sam" : n == 31 ? "2400" : "x";
      drop += std::string(value) + "\r\n";
    }
    fake.files.AddFile("/BBS/CHAIN.TXT", drop);
  }

  // Runs the door to its end; its exit code.
  int RunToTheEnd() {
    try {
      RunDoor();
    } catch (const FakeExit& exit) {
      return exit.code;
    }
    return -1;
  }

  int64_t ElapsedMs() const { return fake.clock.now - start_; }

  FakePlatform fake;
  int64_t start_ = fake.clock.now;
};

TEST_F(DoorTest, CtrlCWhileOpeningWaitsForDsrGivesTheBreakEnding) {
  fake.serialPort.lines.dsr = false;
  fake.serialPort.At(4000, [&] { fake.terminal.Type("\x03"); });
  fake.terminal.typedLater = {" "};
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_LT(ElapsedMs(), 10000) << "ended before the open time-out";
  EXPECT_EQ(ScreenRow(3), "Sam thanks you for playing Kestrion on The BBS");
  EXPECT_EQ(ScreenRow(13), "*Break*");
  EXPECT_EQ(ScreenRow(14), "Hit any key to return to system");
  EXPECT_TRUE(fake.terminal.typedLater.empty()) << "the key pause waited for a key";
  EXPECT_EQ(fake.serialPort.sent, "");
  EXPECT_EQ(fake.serialPort.claimed, "");
  EXPECT_FALSE(fake.serialPort.dtr);
  EXPECT_FALSE(fake.terminal.rawMode) << "terminal restored";
  EXPECT_TRUE(fake.process.endingSignalsCaught);
}

TEST_F(DoorTest, TheKeyWaitDoesNotLookAtTheLocalKeyboard) {
  fake.serialPort.At(1000, [&] { fake.terminal.Type("\x03"); });
  fake.serialPort.At(3 * 3600 * 1000, [&] { fake.serialPort.Type("q"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_GE(ElapsedMs(), 3 * 3600 * 1000);
  EXPECT_EQ(ScreenRow(13), "") << "no *Break*";
  EXPECT_FALSE(fake.terminal.input.empty()) << "the Ctrl+C was never read";
}

TEST_F(DoorTest, KeysTypedWhileTheMenuIsSentAreLost) {
  fake.serialPort.room = 10;  // the menu leaves slowly
  fake.serialPort.At(1000, [&] {
    fake.serialPort.Type("q");
    fake.serialPort.room = SIZE_MAX;
  });
  fake.serialPort.At(5000, [&] { fake.serialPort.Type("Q"); });
  EXPECT_EQ(RunToTheEnd(), 0);
  EXPECT_GE(ElapsedMs(), 5000) << "the q typed during the menu did not count";
  EXPECT_TRUE(fake.serialPort.sent.ends_with("     Q) Quit back to BBS\r\n\r"))
      << "the whole menu went out";
}

}  // namespace
}  // namespace tarvolin

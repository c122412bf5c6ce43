#include "dsz/watched_transfer.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace tarvolin {
namespace {

const DeviceProgram kRz{"/usr/bin/rz", {"/usr/bin/rz"}, "/game/in", "/dev/ttyS0", 2400};

TEST(WatchedTransfer, TheWatchdogEndsOnlyATransferThatStopsMoving) {
  struct Case {
    const char* name;
    int64_t readsForMs;   // -1: reads all the time it runs
    int64_t runsForMs;    // -1: never ends by itself
    int64_t signalAfterMs;
    TransferEnd::Kind kind;
    int64_t endsAfterMs;  // fake time from the start to the end
    int endedByWatchdog;
  } cases[] = {
      {"EndsByItselfSoon", -1, 5000, -1, TransferEnd::kEnded, 5000, 0},
      {"KeepsMovingLongPastTheLimit", -1, 300000, -1, TransferEnd::kEnded, 300000, 0},
      {"SilentFromTheStart", 0, -1, -1, TransferEnd::kSilent, 60000, 1},
      {"SilentMidTransfer", 100000, -1, -1, TransferEnd::kSilent, 160000, 1},
      {"QuietButEndsJustInTime", 10000, 69000, -1, TransferEnd::kEnded, 69000, 0},
      {"AskedToEnd", -1, -1, 3000, TransferEnd::kEndingSignal, 3000, 1},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.process.childReadsForMs = c.readsForMs;
    fake.process.childRunsForMs = c.runsForMs;
    fake.process.endingSignalAfterMs = c.signalAfterMs;
    fake.process.childExitCode = 0;
    int64_t start = fake.clock.now;
    TransferEnd end = RunWatchedTransfer({fake.process, fake.clock, fake.files}, kRz, 60000, "");
    EXPECT_EQ(end.kind, c.kind) << c.name;
    EXPECT_EQ(fake.clock.now - start, c.endsAfterMs) << c.name;
    EXPECT_EQ(fake.process.childEnded, c.endedByWatchdog) << c.name;
  }
}

TEST(WatchedTransfer, FilesGrowingInTheWatchedDirectoryCountAsProgress) {
  FakePlatform fake;
  fake.process.childBytesUnknown = true;  // the system tells nothing: only the file shows it
  fake.process.childRunsForMs = -1;
  fake.files.AddFile("/game/in/turn", "");
  int64_t start = fake.clock.now;
  fake.process.duringWait = [&] {
    if (fake.clock.now - start <= 100000) fake.files.files["/game/in/turn"] += 'x';
  };
  TransferEnd end = RunWatchedTransfer({fake.process, fake.clock, fake.files}, kRz, 60000, "/game/in");
  EXPECT_EQ(end.kind, TransferEnd::kSilent);
  EXPECT_EQ(fake.clock.now - start, 160000) << "the limit counts from the last growth";
}

TEST(WatchedTransfer, AProgramThatCannotStartIsReported) {
  FakePlatform fake;
  fake.process.deviceStartError = kDeviceUnavailable;
  TransferEnd end = RunWatchedTransfer({fake.process, fake.clock, fake.files}, kRz, 60000, "");
  EXPECT_EQ(end.kind, TransferEnd::kNotStarted);
  EXPECT_EQ(end.error, kDeviceUnavailable);
  EXPECT_FALSE(TransferEndedWell(end, "rz", "/dev/ttyS0", 60000));
  EXPECT_EQ(fake.process.errorOutput,
            "dsz: cannot open /dev/ttyS0 (missing, not a serial device, or in use)\n");
}

TEST(WatchedTransfer, IdleLimitFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    int limitMs;
    bool told;
  } cases[] = {
      {nullptr, 60000, false}, {"2", 2000, false},   {"86400", 86400000, false},
      {"0", 60000, true},      {"", 60000, true},    {"abc", 60000, true},
      {"86401", 60000, true},  {"-5", 60000, true},  {"2.5", 60000, true},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    if (c.value) fake.environment.variables["TARVOLIN_DSZ_IDLE_SECONDS"] = c.value;
    EXPECT_EQ(IdleLimitMs(fake.environment), c.limitMs) << (c.value ? c.value : "unset");
    EXPECT_EQ(!fake.process.errorOutput.empty(), c.told) << (c.value ? c.value : "unset");
  }
}

}  // namespace
}  // namespace tarvolin

/*
 * Checks how a watched transfer ends and what it reports, on fake services whose clock lets a
 * transfer of 300 seconds be checked to the millisecond. A test first sets how the fake child
 * behaves, then Watch() runs RunWatchedTransfer, and the fakes are read afterwards for the time
 * passed, the output and the messages. FailureExitCode takes the end such a run returns, but is
 * tested mainly with ends made by hand. Each test, or each case of a loop, has its own
 * FakeServices, so no time or output carries over.
 */
#include "dsz/watched_transfer.h"

#include <gtest/gtest.h>

#include "common/dsz_exit_codes.h"
#include "platform/fake/fake_services.h"

namespace tarvolin {
namespace {

const DeviceProgram kRz{"/usr/bin/rz", {"/usr/bin/rz"}, "/game/in", "/dev/ttyS0", 2400};
const DeviceProgram kSz{"/usr/bin/sz", {"/usr/bin/sz"}, "", "/dev/ttyS0", 2400};

// `direction` and `watch.uploadDirectory` must agree: the relay goes by the first, but progress is
// measured by the second, where empty means a download. RunWatchedTransfer takes its own copy of
// `program`, so setting the relay there leaves kRz and kSz unchanged.
TransferEnd Watch(FakeServices& fake, const DeviceProgram& program, TransferDirection direction,
                  const TransferWatch& watch) {
  TransferRelay relay(direction, std::nullopt, fake.clock);
  return RunWatchedTransfer({fake.programs, fake.thisProcess, fake.clock, fake.files}, program,
                            relay, watch);
}

TEST(WatchedTransfer, TheWatchdogEndsOnlyADownloadThatStopsMoving) {
  struct Case {
    const char* name;
    int64_t sendsForMs;   // sz sends a byte a millisecond for so long; -1: all the time
    int64_t runsForMs;    // -1: never ends by itself
    // -1 here and in closesAfterMs: it does not happen.
    int64_t signalAfterMs;
    int64_t closesAfterMs;
    TransferEnd::Kind kind;
    // The limit counts from the last progress: sending until 100000 ends at 160000. Quiet from
    // 10000 to 69000 is 59000 ms, just within it. A line closed at 3300 ends the wait itself, not
    // the next look at 4000.
    int64_t endsAfterMs;  // fake time from the start to the end
    // The expected childEnded. It is 1 for a signal or a closed line too, as these also end the
    // program through EndChild; 0 means it ended by itself.
    int endedByWatchdog;
  } cases[] = {
      {"EndsByItselfSoon", -1, 5000, -1, -1, TransferEnd::kEnded, 5000, 0},
      {"KeepsMovingLongPastTheLimit", -1, 300000, -1, -1, TransferEnd::kEnded, 300000, 0},
      {"SilentFromTheStart", 0, -1, -1, -1, TransferEnd::kSilent, 60000, 1},
      {"SilentMidTransfer", 100000, -1, -1, -1, TransferEnd::kSilent, 160000, 1},
      {"QuietButEndsJustInTime", 10000, 69000, -1, -1, TransferEnd::kEnded, 69000, 0},
      {"AskedToEnd", -1, -1, 3000, -1, TransferEnd::kEndingSignal, 3000, 1},
      {"LineClosesWhileMoving", -1, -1, -1, 3300, TransferEnd::kLineClosed, 3300, 1},
      {"LineClosesWhileSilent", 0, -1, -1, 20000, TransferEnd::kLineClosed, 20000, 1},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    fake.programs.childSendsForMs = c.sendsForMs;
    fake.programs.childRunsForMs = c.runsForMs;
    fake.programs.endingSignalAfterMs = c.signalAfterMs;
    fake.programs.lineClosesAfterMs = c.closesAfterMs;
    int64_t start = fake.clock.now;
    TransferEnd end = Watch(fake, kSz, TransferDirection::kSend, {.idleLimitMs = 60000});
    EXPECT_EQ(end.kind, c.kind) << c.name;
    EXPECT_EQ(fake.clock.now - start, c.endsAfterMs) << c.name;
    EXPECT_EQ(end.elapsedMs, c.endsAfterMs) << c.name;
    EXPECT_EQ(fake.programs.childEnded, c.endedByWatchdog) << c.name;
  }
}

TEST(WatchedTransfer, AnUploadProgressesAsItsFileGrows) {
  FakeServices fake;
  fake.programs.childRunsForMs = -1;
  fake.programs.childSendsForMs = -1;  // what rz sends back is no progress
  // The file starts empty, so the mark starts at 0 and the first byte already counts as growth.
  fake.files.AddFile("/game/in/turn", "");
  int64_t start = fake.clock.now;
  fake.programs.duringWait = [&] {
    // The last byte comes at 100000, and 60000 ms without growth then end the run at 160000.
    if (fake.clock.now - start <= 100000) fake.files.files["/game/in/turn"] += 'x';
  };
  TransferWatch watch{.idleLimitMs = 60000, .uploadDirectory = "/game/in"};
  TransferEnd end = Watch(fake, kRz, TransferDirection::kReceive, watch);
  EXPECT_EQ(end.kind, TransferEnd::kSilent);
  EXPECT_EQ(fake.clock.now - start, 160000) << "the limit counts from the last growth";
}

TEST(WatchedTransfer, BytesFromTheCallerAreNoProgress) {
  for (TransferDirection direction : {TransferDirection::kSend, TransferDirection::kReceive}) {
    FakeServices fake;
    fake.programs.childRunsForMs = -1;
    for (int64_t ms = 0; ms < 60000; ms += 2000) fake.programs.callerSends.push_back({ms, "?"});
    int64_t start = fake.clock.now;
    TransferWatch watch{.idleLimitMs = 5000};
    // Without the directory, rz's run would be measured by what rz sends, as a download is.
    if (direction == TransferDirection::kReceive) watch.uploadDirectory = "/game/in";
    fake.files.directories.insert("/game/in");
    TransferEnd end = Watch(fake, direction == TransferDirection::kReceive ? kRz : kSz,
                            direction, watch);
    EXPECT_EQ(end.kind, TransferEnd::kSilent);
    EXPECT_EQ(fake.clock.now - start, 5000);
    // Of the bytes due every 2000 ms, those at 0, 2000 and 4000 come before the end at 5000; the
    // next would come at 6000.
    EXPECT_EQ(fake.programs.toProgram, "???") << "the caller's bytes still reach the program";
    // Only the code is compared, so "rz" can stand for both programs: for a silent end the name
    // changes just the words.
    EXPECT_EQ(FailureExitCode(fake.thisProcess, end, "rz", "/dev/ttyS0", 5000), kDszIdle);
  }
}

// rz's end with `exitCode` after the caller's abort, or after it refused the caller's name.
TransferEnd Aborted(int exitCode) {
  // The abort is looked at before the exit code, so even Aborted(0) must give kDszCancelled and
  // not kDszDone.
  TransferEnd end{TransferEnd::kEnded, exitCode};
  end.callerAborted = true;
  return end;
}
TransferEnd Refused(int exitCode) {
  TransferEnd end{TransferEnd::kEnded, exitCode};
  // This counts only with an exit code other than 0, since 0 without an abort returns kDszDone
  // first.
  end.nameRefused = true;
  return end;
}

TEST(WatchedTransfer, EachEndHasItsExitCodeAndItsLine) {
  struct Case {
    const char* name;
    TransferEnd end;
    int code;
    std::string told;
  } cases[] = {
      {"Done", {TransferEnd::kEnded, 0}, kDszDone, ""},
      {"Failed", {TransferEnd::kEnded, 1}, kDszFailed,
       "dsz: rz ended with exit code 1: the transfer failed\n"},
      {"CancelledByTheCaller", Aborted(128), kDszCancelled,
       "dsz: the caller cancelled the transfer (rz ended with exit code 128)\n"},
      {"CancelledAndEndedWithZero", Aborted(0), kDszCancelled,
       "dsz: the caller cancelled the transfer (rz ended with exit code 0)\n"},
      {"CancelledAndStopped", {TransferEnd::kCancelled}, kDszCancelled,
       "dsz: the caller cancelled the transfer: rz was stopped\n"},
      {"NameRefused", Refused(127), kDszRefused,
       "dsz: the caller's file name was refused (a path, or a name that begins with a dot): "
       "nothing was kept\n"},
      {"Idle", {TransferEnd::kSilent}, kDszIdle,
       "dsz: nothing of the caller's file arrived for 60 seconds: the transfer was ended\n"},
      {"AskedToEnd", {TransferEnd::kEndingSignal}, kDszAskedToEnd,
       "dsz: asked to end: the transfer was stopped\n"},
      {"LineClosed", {TransferEnd::kLineClosed}, kDszLineClosed,
       "dsz: the caller's connection closed: the transfer was stopped\n"},
      {"NoDevice", {TransferEnd::kNotStarted, 0, kDeviceUnavailable}, kDszFailed,
       "dsz: cannot open /dev/ttyS0 (missing, not a serial device, or in use)\n"},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    // The name "rz" selects the upload's wording for the idle end, and 60000 ms are told as 60
    // seconds. The device appears only in the message for kDeviceUnavailable.
    EXPECT_EQ(FailureExitCode(fake.thisProcess, c.end, "rz", "/dev/ttyS0", 60000), c.code)
        << c.name;
    EXPECT_EQ(fake.thisProcess.errorOutput, c.told) << c.name;
  }
}

TEST(WatchedTransfer, AProgramThatCannotStartIsReported) {
  FakeServices fake;
  fake.programs.deviceStartError = kDeviceUnavailable;
  // The error returns before the first wait, so no idle time passes and nothing is drawn.
  TransferEnd end = Watch(fake, kRz, TransferDirection::kReceive, {.idleLimitMs = 60000});
  EXPECT_EQ(end.kind, TransferEnd::kNotStarted);
  EXPECT_EQ(end.error, kDeviceUnavailable);
}

TEST(WatchedTransfer, ProgressIsRedrawnInPlaceOnceASecondAndEndedWithALineFeed) {
  FakeServices fake;
  fake.programs.childRunsForMs = 2500;
  fake.programs.childSendsForMs = -1;
  fake.programs.childMessages = "Sending: player3.rst\n";
  TransferWatch watch{.idleLimitMs = 60000, .name = "PLAYER3.RST", .size = 4000,
                      .console = &fake.terminal};
  TransferEnd end = Watch(fake, kSz, TransferDirection::kSend, watch);
  EXPECT_EQ(end.kind, TransferEnd::kEnded);
  // The first line comes after the first wait of 1000 ms and the second a full second later. The
  // end at 2500 draws once more without waiting for its second, so the last figures stay on the
  // screen. There 1500 bytes are left at 1000 B/s: 1.5 seconds, shown as 0:02.
  EXPECT_EQ(fake.terminal.output,
            "\rPLAYER3.RST: 1000 of 4000 bytes, 1000 B/s, 0:03 left\x1b[K"
            "\rPLAYER3.RST: 2000 of 4000 bytes, 1000 B/s, 0:02 left\x1b[K"
            "\rPLAYER3.RST: 2500 of 4000 bytes, 1000 B/s, 0:02 left\x1b[K\n");
  EXPECT_EQ(fake.thisProcess.errorOutput, "") << "lrzsz's own progress is not passed on";
}

TEST(WatchedTransfer, IdleLimitFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    // The largest setting, 86400 seconds, gives 86400000 ms, which still fits an int.
    int limitMs;
    bool told;
  } cases[] = {
      {nullptr, 60000, false}, {"2", 2000, false},   {"86400", 86400000, false},
      {"0", 60000, true},      {"", 60000, true},    {"abc", 60000, true},
      {"86401", 60000, true},  {"-5", 60000, true},  {"2.5", 60000, true},
  };
  for (const Case& c : cases) {
    FakeServices fake;
    if (c.value) fake.environment.variables["TARVOLIN_DSZ_IDLE_SECONDS"] = c.value;
    EXPECT_EQ(IdleLimitMs(fake.environment, fake.thisProcess), c.limitMs)
        << (c.value ? c.value : "unset");
    // An unset variable and a refused value both give 60000, so only the message tells them apart.
    EXPECT_EQ(!fake.thisProcess.errorOutput.empty(), c.told) << (c.value ? c.value : "unset");
  }
}

}  // namespace
}  // namespace tarvolin

/*
 * Drives a TransferRelay directly, with a fake clock and no processes, and checks what comes out
 * on either side, when it wants to be woken and how many program bytes it has counted. The same
 * ZModem bytes are sent with and without a Telnet layer, since the follower has to reach the same
 * conclusions on both kinds of line.
 */
#include "dsz/transfer_relay.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_clock.h"

namespace tarvolin {
namespace {

using namespace std::string_literals;

// Serves as the ZFIN of both sides; whether it goes in by FromCaller or FromProgram makes it the
// sender's or rz's.
const std::string kZfin = "**\x18" "B0800000000022d\r\x8a"s;

TEST(TransferRelay, FollowsTheSessionInTheDataTelnetCarries) {
  struct Case {
    const char* name;
    bool telnet;
    std::string senderEnd;  // the caller's ZFIN as the wire has it
    std::string afterRzsZfin;
    std::string rzReads;
    int64_t wakeAtMs;
  } cases[] = {
      {"PlainLineOOLost", false, kZfin, "", kZfin, 1500},
      {"TelnetOOLost", true, kZfin, "", kZfin, 1500},
      {"TelnetOOWithACommandBetween", true, kZfin, "O\xff\xf1O", kZfin + "OO", -1},
      {"TelnetZfinCutByACommand", true, "**\x18\xff\xf1" "B0800000000022d\r\x8a"s, "", kZfin,
       1500},
  };
  // rz's ZFIN passes at 1000 ms, so a missing "OO" sets the wake at 1000 + 500 = 1500. In the
  // third case the two Telnet bytes between the letters are removed, the follower sees "OO" and no
  // wake remains.
  for (const Case& c : cases) {
    FakeClock clock;
    clock.now = 1000;
    std::optional<TelnetLayer> telnet;
    if (c.telnet) telnet.emplace();
    TransferRelay relay(TransferDirection::kReceive, telnet, clock);
    std::string toProgram, toCaller;
    relay.FromCaller(c.senderEnd, &toProgram, &toCaller);
    relay.FromProgram(kZfin, &toCaller);
    relay.FromCaller(c.afterRzsZfin, &toProgram, &toCaller);
    EXPECT_EQ(toProgram, c.rzReads) << c.name;
    // -1 in the table stands for kNoWake.
    EXPECT_EQ(relay.WakeAtMs(), c.wakeAtMs < 0 ? RelayFilter::kNoWake : c.wakeAtMs) << c.name;
    EXPECT_EQ(relay.BytesFromProgram(), kZfin.size()) << c.name;
  }
}

TEST(TransferRelay, CountsTheProgramsBytesBeforeTelnetDoublesFFh) {
  FakeClock clock;
  TransferRelay relay(TransferDirection::kSend, TelnetLayer(), clock);
  std::string toCaller;
  // Three bytes go in and five come out, as both FFh are doubled; the count stays at 3.
  relay.FromProgram("\xff\x01\xff", &toCaller);
  EXPECT_EQ(toCaller, "\xff\xff\x01\xff\xff");
  EXPECT_EQ(relay.BytesFromProgram(), 3u);
}

// Only a download on a line without Telnet may have sz's bytes moved without the filter
// seeing them: an upload's follower must read rz's answer, and Telnet doubles FFh. Bytes moved
// so are still counted as progress.
TEST(TransferRelay, LetsSzsBytesPassUnseenOnlyInADownloadWithoutTelnet) {
  struct Case {
    TransferDirection direction;
    bool telnet;
    bool passes;
  } cases[] = {
      {TransferDirection::kSend, false, true},
      {TransferDirection::kSend, true, false},
      {TransferDirection::kReceive, false, false},
      {TransferDirection::kReceive, true, false},
  };
  for (const Case& c : cases) {
    // Names the failing case by a number: the direction in the tens, Telnet in the units.
    SCOPED_TRACE(static_cast<int>(c.direction) * 10 + c.telnet);
    FakeClock clock;
    std::optional<TelnetLayer> telnet;
    if (c.telnet) telnet.emplace();
    TransferRelay relay(c.direction, telnet, clock);
    EXPECT_EQ(relay.PassesProgramBytes(), c.passes);
  }
  FakeClock clock;
  TransferRelay relay(TransferDirection::kSend, std::nullopt, clock);
  std::string toCaller;
  relay.FromProgram("abc", &toCaller);
  // Adds to the same count as FromProgram: 3 + 65536 = 65539. The watchdog reads this count during
  // a download, so bytes moved past the filter still hold it off.
  relay.ProgramBytesPassed(65536);
  EXPECT_EQ(relay.BytesFromProgram(), 65539u);
}

}  // namespace
}  // namespace tarvolin

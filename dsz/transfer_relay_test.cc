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

// The caller's bytes as rz reads them through the relay: after each piece from the line, what
// the filter has for rz is written unless the filter holds it.
struct RzInput {
  std::string pending;
  std::string read;
  int writes = 0;

  void Write(const TransferRelay& relay) {
    if (pending.empty() || relay.HoldsCallerBytes()) return;
    read += pending;
    pending.clear();
    ++writes;
  }
  void FromCaller(TransferRelay& relay, const std::string& bytes) {
    std::string toCaller;
    relay.FromCaller(bytes, &pending, &toCaller);
    Write(relay);
  }
};

const std::string kZdata = "*\x18" "C\x0a\x00\x00\x00\x00\x01\x02\x03\x04"s;
const std::string kZeof = "*\x18" "C\x0b\x00\x10\x00\x00\x05\x06\x07\x08"s;
// A subpacket of file data ended with `end` (ZCRCE h, ZCRCG i, ZCRCQ j, ZCRCW k) and a CRC.
std::string Subpacket(const std::string& data, char end) {
  return data + "\x18"s + end + "\x01\x02\x03\x04";
}

// While the caller streams a file's data in subpackets that ask for no answer, rz gets it in
// large pieces; everything else goes to rz at once, with all that was held before it.
TEST(TransferRelay, HoldsOnlyAFilesStreamedDataBackFromRz) {
  struct Case {
    const char* name;
    std::string before;  // read first
    std::string piece;   // then this, in one read of the line
    bool held;           // whether rz is still waiting for the piece
    TransferDirection direction = TransferDirection::kReceive;
    bool telnet = false;
  } cases[] = {
      {"TheFramesHeader", "", kZdata, false},
      {"DataAfterIt", kZdata, "abc", true},
      {"EscapedData", kZdata, "a\x18X\x18" "b", true},
      {"AZdleWhoseByteHasNotCome", kZdata, "abc\x18", true},
      {"TheEndOfAZcrcgSubpacket", kZdata, Subpacket("abc", 'i') + "de", true},
      {"HalfOfItsCrc", kZdata + "abc", "\x18i\x01\x02", true},
      {"OverTelnet", kZdata, "a\xff\xff" "b", true, TransferDirection::kReceive, true},
      {"ZcrcqAsksForAnAnswer", kZdata, Subpacket("abc", 'j') + "de", false},
      {"ZcrcwAsksForAnAnswer", kZdata, Subpacket("abc", 'k'), false},
      {"ZcrceEndsTheFrame", kZdata, Subpacket("abc", 'h'), false},
      {"ThenAHeader", kZdata + Subpacket("abc", 'h'), kZeof, false},
      {"TheCallersCancel", kZdata + "abc", "\x18\x18\x18\x18\x18\x08\x08", false},
      {"CanCanInData", kZdata + "abc", "\x18\x18", false},
      {"AFilesHeaderAndName", "", "*\x18" "C\x04\x00\x00\x00\x00\x01\x02\x03\x04moves"s,
       false},
      {"AsMuchAsRzTakesAtOnce", kZdata, std::string(TransferRelay::kHeldPiece, 'a'), false},
      {"ADownload", kZdata, "abc", false, TransferDirection::kSend},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    std::optional<TelnetLayer> telnet;
    if (c.telnet) telnet.emplace();
    TransferRelay relay(c.direction, telnet, clock);
    RzInput rz;
    rz.FromCaller(relay, c.before);
    rz.FromCaller(relay, c.piece);
    EXPECT_EQ(relay.HoldsCallerBytes(), c.held) << c.name;
    EXPECT_EQ(rz.pending.empty(), !c.held) << c.name;
  }
}

// Held bytes wait at most kMostHeldMs from the first of them, however the caller goes on.
TEST(TransferRelay, HandsHeldBytesToRzAfterAShortTime) {
  FakeClock clock;
  clock.now = 1000;
  TransferRelay relay(TransferDirection::kReceive, std::nullopt, clock);
  RzInput rz;
  rz.FromCaller(relay, kZdata);
  EXPECT_EQ(relay.WakeAtMs(), RelayFilter::kNoWake);
  rz.FromCaller(relay, "abc");
  clock.now = 1000 + TransferRelay::kMostHeldMs - 1;
  rz.FromCaller(relay, "def");
  EXPECT_EQ(relay.WakeAtMs(), 1000 + TransferRelay::kMostHeldMs);
  relay.AtTime(clock.now, &rz.pending);
  rz.Write(relay);
  EXPECT_EQ(rz.read, kZdata) << "not before the time";
  clock.now = relay.WakeAtMs();
  relay.AtTime(clock.now, &rz.pending);
  rz.Write(relay);
  EXPECT_EQ(rz.read, kZdata + "abcdef");
  EXPECT_EQ(relay.WakeAtMs(), RelayFilter::kNoWake);
}

// A whole upload's session, read in two pieces split at every offset and in pieces of many
// sizes: rz reads every byte in order, the end of the session at once.
TEST(TransferRelay, HoldingLosesAndReordersNothing) {
  std::string file;
  for (int i = 0; i < 200; ++i) {
    file += Subpacket("data " + std::to_string(i) + "\x18X\x18l*\x18" "B08", 'i');
  }
  const std::string session =
      "**\x18" "B00000000000000\r\x8a\x11"s +
      "*\x18" "C\x04\x00\x00\x00\x00\x01\x02\x03\x04" "moves\x00" "1000\x00"s +
      Subpacket("", 'k') + kZdata + file + Subpacket("last", 'j') + Subpacket("", 'h') + kZeof +
      kZfin + "OO";
  // What rz reads of the session read in pieces ending at `cuts`; *writes: in how many writes.
  auto readThrough = [&](const std::vector<size_t>& cuts, int* writes) {
    FakeClock clock;
    TransferRelay relay(TransferDirection::kReceive, std::nullopt, clock);
    RzInput rz;
    size_t start = 0;
    for (size_t cut : cuts) {
      rz.FromCaller(relay, session.substr(start, cut - start));
      start = cut;
    }
    EXPECT_FALSE(relay.HoldsCallerBytes()) << "the session's end is held";
    *writes = rz.writes;
    return rz.read;
  };
  int writes = 0;
  for (size_t offset = 0; offset <= session.size(); ++offset) {
    EXPECT_EQ(readThrough({offset, session.size()}, &writes), session) << "split at " << offset;
  }
  for (size_t size : {1u, 2u, 3u, 7u, 16u, 100u, 4096u}) {
    std::vector<size_t> cuts;
    for (size_t cut = size; cut < session.size(); cut += size) cuts.push_back(cut);
    cuts.push_back(session.size());
    EXPECT_EQ(readThrough(cuts, &writes), session) << "pieces of " << size;
    // The file's data streamed waits for its frame's end: of all the writes, none is one of
    // its pieces.
    EXPECT_LE(writes, static_cast<int>(session.size() - file.size())) << "pieces of " << size;
  }
}

}  // namespace
}  // namespace tarvolin

#include "platform/codecs/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/case_name.h"

namespace tarvolin {
namespace {

// Telnet's bytes by name, so that the rows read as the protocol does.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string SB = "\xfa", SE = "\xf0", NOP = "\xf1", GA = "\xf9", AYT = "\xf6";
const std::string BINARY = std::string(1, '\0'), ECHO = "\x01", SGA = "\x03";
const std::string TTYPE = "\x18", NAWS = "\x1f", LINEMODE = "\x22";
const std::string NUL = std::string(1, '\0');

// All five requests of Start, and the client's agreement to each of them.
const std::string kRequests =
    IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC + WILL + BINARY + IAC + DO + BINARY;
const std::string kAgreed =
    IAC + DO + ECHO + IAC + DO + SGA + IAC + WILL + SGA + IAC + DO + BINARY + IAC + WILL + BINARY;

// The options as letters, for rows that compare them: E weEcho, S weSGA, s theySGA, B weBinary,
// b theyBinary.
std::string InForce(const TelnetOptions& o) {
  std::string s;
  if (o.weEcho) s += 'E';
  if (o.weSuppressGoAhead) s += 'S';
  if (o.theySuppressGoAhead) s += 's';
  if (o.weBinary) s += 'B';
  if (o.theyBinary) s += 'b';
  return s;
}

struct ReceiveCase {
  const char* name;
  bool started;                     // Start was called (its requests are out)
  std::vector<std::string> chunks;  // the wire, read by read
  std::string data;                 // what the door gets
  std::string reply;                // what goes back to the client
  std::string inForce;              // the options afterwards
};

void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

class TelnetReceive : public testing::TestWithParam<ReceiveCase> {};

TEST_P(TelnetReceive, DataRepliesAndOptions) {
  const ReceiveCase& c = GetParam();
  TelnetLayer layer;
  if (c.started) {
    EXPECT_EQ(layer.Start(), kRequests);
  }
  std::string data, reply;
  for (const std::string& chunk : c.chunks) layer.Receive(chunk, &data, &reply);
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(reply, c.reply);
  EXPECT_EQ(InForce(layer.options()), c.inForce);
}

// Data goes in runs between the bytes that mean something: wherever a read splits the wire,
// the door gets the same.
TEST_P(TelnetReceive, TheSameWhereverTheWireIsSplit) {
  const ReceiveCase& c = GetParam();
  std::string wire;
  for (const std::string& chunk : c.chunks) wire += chunk;
  for (std::size_t split = 0; split <= wire.size(); ++split) {
    TelnetLayer layer;
    if (c.started) layer.Start();
    std::string data, reply;
    layer.Receive(wire.substr(0, split), &data, &reply);
    layer.Receive(wire.substr(split), &data, &reply);
    EXPECT_EQ(data, c.data) << "split at " << split;
    EXPECT_EQ(reply, c.reply) << "split at " << split;
    EXPECT_EQ(InForce(layer.options()), c.inForce) << "split at " << split;
  }
}

const ReceiveCase kReceiveCases[] = {
    // Data and IAC IAC.
    {"PlainBytesPass", false, {"q\x01\x7f\xfe"}, "q\x01\x7f\xfe", "", ""},
    {"IacIacIsOneFF", false, {"a" + IAC + IAC + "b"}, "a\xff" "b", "", ""},
    {"IacIacSplitAcrossReads", false, {"a" + IAC, IAC + "b"}, "a\xff" "b", "", ""},
    {"RunOfFF", false, {IAC + IAC + IAC + IAC + IAC, IAC}, "\xff\xff\xff", "", ""},
    // Commands that carry nothing for the door.
    {"NopGaAytConsumed", false, {"x" + IAC + NOP + IAC + GA + IAC + AYT + "y"}, "xy", "", ""},
    {"CommandSplitAfterIac", false, {"x" + IAC, NOP + "y"}, "xy", "", ""},
    {"StraySeConsumed", false, {IAC + SE + "z"}, "z", "", ""},
    // Subnegotiations.
    {"SubnegotiationConsumed", false,
     {"a" + IAC + SB + NAWS + NUL + "\x50" + NUL + "\x18" + IAC + SE + "b"}, "ab", "", ""},
    {"SubnegotiationWithIacIacInside", false,
     {IAC + SB + TTYPE + IAC + IAC + "q" + IAC + SE + "k"}, "k", "", ""},
    {"SubnegotiationSplitEverywhere", false,
     {IAC, SB, TTYPE, "\x00VT100", IAC, IAC, IAC, SE, "k"}, "k", "", ""},
    {"UnendedSubnegotiationEndsAtNextCommand", false,
     {IAC + SB + TTYPE + "junk" + IAC + WILL + LINEMODE + "k"}, "k", IAC + DONT + LINEMODE, ""},
    // CR as the client sends it while not in BINARY: CR NUL is CR; inside a transfer CR LF
    // stays two bytes (the menu's keys: TelnetKeys below).
    {"CrNulIsCr", false, {"a\r" + NUL + "b"}, "a\rb", "", ""},
    {"CrLfStays", false, {"a\r\nb"}, "a\r\nb", "", ""},
    {"CrNulSplit", false, {"a\r", NUL + "b"}, "a\rb", "", ""},
    {"CrLfSplit", false, {"\r", "\n"}, "\r\n", "", ""},
    {"LoneCrThenData", false, {"\rq"}, "\rq", "", ""},
    {"RunsOfCrLfNul", false, {"\r\r\n\n\r" + NUL + NUL + "\r\r" + NUL + "\r\n\r"},
     "\r\r\n\n\r" + NUL + "\r\r\r\n\r", "", ""},
    {"LfAloneStays", false, {"\n"}, "\n", "", ""},
    {"NulAloneStays", false, {NUL}, NUL, "", ""},
    {"CrThenNegotiationThenNul", false, {"\r" + IAC + NOP + NUL}, "\r", "", ""},
    {"CrThenIacIacThenNul", false, {"\r" + IAC + IAC + NUL}, "\r\xff" + NUL, "", ""},
    // A request of ours that gets no answer is in force; a refusal, however late, ends it and
    // is an answer: nothing goes back.
    {"SilenceIsAgreement", true, {"k"}, "k", "", "ESsBb"},
    {"LateRefusalOfBinaryFromTheClient", true,
     {"a\r" + NUL, IAC + WONT + BINARY + "b\r" + NUL + "\r\n"}, "a\r" + NUL + "b\r\r\n", "",
     "ESsB"},
    {"LateRefusalOfEcho", true, {"x", IAC + DONT + ECHO}, "x", "", "SsBb"},
    // Answers to our requests are taken as answers: nothing goes back.
    {"ClientAgreesToAll", true, {kAgreed}, "", "", "ESsBb"},
    {"ClientAgreesSplitByByte", true,
     [] {
       std::vector<std::string> bytes;
       for (char c : kAgreed) bytes.emplace_back(1, c);
       return bytes;
     }(),
     "", "", "ESsBb"},
    {"ClientRefusesBinary", true,
     {IAC + DO + ECHO + IAC + DO + SGA + IAC + WILL + SGA + IAC + DONT + BINARY + IAC + WONT +
      BINARY},
     "", "", "ESs"},
    {"ClientRefusesEverything", true,
     {IAC + DONT + ECHO + IAC + DONT + SGA + IAC + WONT + SGA + IAC + DONT + BINARY + IAC + WONT +
      BINARY},
     "", "", ""},
    {"ClientRepeatsItsAgreement", true, {kAgreed + kAgreed}, "", "", "ESsBb"},
    // Requests from the client.
    {"ClientAsksUsToEcho", false, {IAC + DO + ECHO}, "", IAC + WILL + ECHO, "E"},
    {"ClientOffersSga", false, {IAC + WILL + SGA}, "", IAC + DO + SGA, "s"},
    {"ClientAsksForBinaryBothWays", false, {IAC + DO + BINARY + IAC + WILL + BINARY}, "",
     IAC + WILL + BINARY + IAC + DO + BINARY, "Bb"},
    {"UnsupportedWillRefused", false, {IAC + WILL + TTYPE + IAC + WILL + NAWS}, "",
     IAC + DONT + TTYPE + IAC + DONT + NAWS, ""},
    {"UnsupportedDoRefused", false, {IAC + DO + LINEMODE}, "", IAC + WONT + LINEMODE, ""},
    {"ClientWillEchoRefused", false, {IAC + WILL + ECHO}, "", IAC + DONT + ECHO, ""},
    {"RefusalOfUnsupportedNotAnswered", false, {IAC + WONT + TTYPE + IAC + DONT + NAWS}, "", "",
     ""},
    {"DisableOfWhatIsOffNotAnswered", false, {IAC + DONT + ECHO + IAC + WONT + BINARY}, "", "",
     ""},
    {"EnableOfWhatIsOnNotAnswered", true, {kAgreed + IAC + DO + ECHO + IAC + WILL + BINARY}, "",
     "", "ESsBb"},
    {"ClientTurnsBinaryOffLater", true, {kAgreed, IAC + WONT + BINARY + IAC + DONT + BINARY}, "",
     IAC + DONT + BINARY + IAC + WONT + BINARY, "ESs"},
    {"ClientTurnsEchoOffLater", true, {kAgreed + IAC + DONT + ECHO}, "", IAC + WONT + ECHO,
     "SsBb"},
    {"NegotiationSplitBeforeOption", false, {IAC + DO, ECHO}, "", IAC + WILL + ECHO, "E"},
    {"NegotiationAmidData", true, {"a" + kAgreed.substr(0, 7), kAgreed.substr(7) + "b"}, "ab", "",
     "ESsBb"},
    // In BINARY from the client, CR is data like any other byte; FFh is still escaped.
    {"BinaryClientCrNulIsTwoBytes", true, {kAgreed + "\r" + NUL + "\r\n"},
     "\r" + NUL + "\r\n", "", "ESsBb"},
    {"BinaryClientIacIac", true, {kAgreed + IAC + IAC}, "\xff", "", "ESsBb"},
    {"NotBinaryFromClientOnlyTowardIt", true,
     {IAC + DO + BINARY + IAC + WONT + BINARY + "\r" + NUL}, "\r", "", "ESsB"},
};

INSTANTIATE_TEST_SUITE_P(Rows, TelnetReceive, testing::ValuesIn(kReceiveCases), CaseName());

// At the menu a CR LF from a client not in BINARY is the one key Enter, however it is split;
// CR NUL is CR there too, and a client in BINARY sends its bytes as they are.
TEST(TelnetKeys, CrLfIsOneKeyAtTheMenu) {
  struct Row {
    bool clientBinary;
    std::vector<std::string> chunks;
    std::string keys;
  } rows[] = {
      {false, {"a\r\nb"}, "a\rb"},
      {false, {"\r", "\n", "\r\r\n"}, "\r\r\r"},
      {false, {"\r" + NUL + "\n"}, "\r\n"},
      {true, {"\r\n\r" + NUL}, "\r\n\r" + NUL},
  };
  for (const Row& row : rows) {
    TelnetLayer layer;
    layer.TakeCrLfAsOneKey();
    std::string keys, reply;
    if (row.clientBinary) layer.Receive(IAC + WILL + BINARY, &keys, &reply);
    for (const std::string& chunk : row.chunks) layer.Receive(chunk, &keys, &reply);
    EXPECT_EQ(keys, row.keys) << row.chunks[0];
  }
}

struct SendCase {
  const char* name;
  bool weBinary;
  std::string data, wire;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class TelnetSend : public testing::TestWithParam<SendCase> {};

TEST_P(TelnetSend, Wire) {
  TelnetLayer layer;
  if (GetParam().weBinary) {
    std::string data, reply;
    layer.Receive(IAC + DO + BINARY, &data, &reply);
    ASSERT_TRUE(layer.options().weBinary);
  }
  EXPECT_EQ(layer.Send(GetParam().data), GetParam().wire);
}

const SendCase kSendCases[] = {
    {"PlainBytes", false, "Menu\r\n", "Menu\r\n"},
    {"FFDoubled", false, "a\xff" "b", "a\xff\xff" "b"},
    {"RunOfFFDoubled", true, "\xff\xff\xff", "\xff\xff\xff\xff\xff\xff"},
    {"LoneCrGetsNul", false, "a\rb", "a\r" + NUL + "b"},
    {"CrAtEndGetsNul", false, "ab\r", "ab\r" + NUL},
    {"CrCrLf", false, "\r\r\n", "\r" + NUL + "\r\n"},
    {"LfAloneStays", false, "\n", "\n"},
    {"BinaryCrStaysBare", true, "a\rb\r", "a\rb\r"},
    {"EveryByteValue", false,
     [] {
       std::string all;
       for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
       return all + "\r";
     }(),
     [] {
       std::string all;
       for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
       return all.substr(0, 14) + NUL + all.substr(14) + "\xff\r" + NUL;
     }()},
    {"EveryByteValueInBinary", true,
     [] {
       std::string all;
       for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
       return all;
     }(),
     [] {
       std::string all;
       for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
       return all + "\xff";
     }()},
};

INSTANTIATE_TEST_SUITE_P(Rows, TelnetSend, testing::ValuesIn(kSendCases), CaseName());

// A layer saved and restored at every point of a conversation goes on exactly as one that was
// never interrupted: the options, the unanswered requests, a command or CR cut in half.
TEST(TelnetSaved, RestoredAtEveryPointGoesOnAsBefore) {
  const std::string wire = "k" + IAC + DO + ECHO + IAC + WILL + SGA + "\r" + IAC + SB + TTYPE +
                           IAC + IAC + IAC + SE + NUL + IAC + IAC + IAC + WONT + BINARY +
                           IAC + DO + BINARY + IAC + WILL + NAWS + "\r\nz" + IAC + DONT + ECHO;
  TelnetLayer whole;
  whole.Start();
  std::string wholeData, wholeReply;
  whole.Receive(wire, &wholeData, &wholeReply);
  for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
    TelnetLayer first;
    first.Start();
    std::string data, reply;
    first.Receive(wire.substr(0, cut), &data, &reply);
    std::string saved = first.Saved();
    for (char c : saved) ASSERT_TRUE(c > ' ' && c < 0x7f) << saved;
    std::optional<TelnetLayer> second = TelnetLayer::Restore(saved);
    ASSERT_TRUE(second) << saved;
    second->Receive(wire.substr(cut), &data, &reply);
    EXPECT_EQ(data, wholeData) << "cut at " << cut;
    EXPECT_EQ(reply, wholeReply) << "cut at " << cut;
    EXPECT_EQ(InForce(second->options()), InForce(whole.options())) << "cut at " << cut;
    EXPECT_EQ(second->Saved(), whole.Saved()) << "cut at " << cut;
  }
}

TEST(TelnetSaved, RestoredAfterAgreementSendsAsTheOriginal) {
  TelnetLayer layer;
  layer.Start();
  std::string data, reply;
  layer.Receive(kAgreed, &data, &reply);
  std::optional<TelnetLayer> restored = TelnetLayer::Restore(layer.Saved());
  ASSERT_TRUE(restored);
  EXPECT_EQ(InForce(restored->options()), "ESsBb");
  EXPECT_EQ(restored->Send("\r\xff"), "\r\xff\xff");
}

// Requests still unanswered when the connection is handed over stay in force, and a refusal
// that comes to the program it was handed to switches only that option to NVT.
TEST(TelnetSaved, UnansweredRequestsStayInForceAcrossTheHandOver) {
  TelnetLayer layer;
  layer.Start();
  std::optional<TelnetLayer> restored = TelnetLayer::Restore(layer.Saved());
  ASSERT_TRUE(restored);
  EXPECT_EQ(InForce(restored->options()), "ESsBb");
  EXPECT_EQ(restored->Send("a\rb"), "a\rb");
  std::string data, reply;
  restored->Receive(IAC + DONT + BINARY, &data, &reply);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(InForce(restored->options()), "ESsb");
  EXPECT_EQ(restored->Send("a\rb\r\n"), "a\r" + NUL + "b\r\n");
}

TEST(TelnetSaved, OtherTextsAreNoState) {
  TelnetLayer layer;
  std::string good = layer.Saved();
  for (std::string bad : {std::string(), std::string("telnet2:"), good + "x", good.substr(1),
                          good.substr(0, good.size() - 1), std::string("telnet2:nnnnnQ-"),
                          std::string("telnet2:nnnxnd-"), std::string("telnet2:nnnnnd?"),
                          std::string("TELNET2:nnnnnd-")}) {
    EXPECT_FALSE(TelnetLayer::Restore(bad)) << bad;
  }
  EXPECT_TRUE(TelnetLayer::Restore(good));
}

}  // namespace
}  // namespace tarvolin

/*
 * Checks which keys KeyDecoder makes of byte strings, from plain letters to broken and cut-off
 * sequences. The table's cases go through Decode, which feeds a new decoder, ends with TimeOut and
 * collects the keys in order, so the expected keys include those that only the time-out finishes.
 * Separate tests cover what is still held before the time-out, the limit on a sequence's length,
 * and Reset.
 */
#include "platform/codecs/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/codecs/keys.h"
#include "tests/case_name.h"

namespace tarvolin {
namespace {

std::vector<int> Decode(const std::string& bytes, bool* pendingBeforeTimeOut = nullptr) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(static_cast<unsigned char>(c));
  // Read before TimeOut, which leaves nothing held: afterwards this would be false for every
  // input.
  if (pendingBeforeTimeOut) *pendingBeforeTimeOut = decoder.Pending();
  decoder.TimeOut();
  std::vector<int> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

struct DecoderCase {
  const char* name;
  // A std::string so that a case can hold a 00h byte; such a case must give its length, since a
  // bare literal ends at its first NUL.
  std::string bytes;
  std::vector<int> keys;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecoderCase.
void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.name; }

class KeyDecoderTable : public testing::TestWithParam<DecoderCase> {};

TEST_P(KeyDecoderTable, BytesBecomeKeys) { EXPECT_EQ(Decode(GetParam().bytes), GetParam().keys); }

// The four letters cover all three rows of the keyboard. O is the ninth key of the row that starts
// with Q, so its scan code is 10h + 8 = 18h and its key 256 + 24 = 280.
const int kAltA = ScanKey(0x1E);
const int kAltO = ScanKey(0x18);
const int kAltQ = ScanKey(0x10);
const int kAltM = ScanKey(0x32);

// A literal is split where a hex digit follows an escape: \x1b and a written together would be
// read as the single escape \x1ba. A modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so 6
// is Ctrl+Shift, which with final D gives Ctrl+Left, and 8 is all three, where Alt wins.
const DecoderCase kDecoderCases[] = {
    // Plain bytes.
    {"LettersAndDigits", "aZ9", {'a', 'Z', '9'}},
    {"ControlBytesAsThemselves", std::string("\x00\x03\x0d\x1c\x1d\x1e\x1f", 7),
     {0x00, 0x03, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F}},
    {"DelIsBackspace", "\x7f", {0x08}},
    {"CtrlHIsBackspace", "\x08", {0x08}},
    {"HighBytesAsTheyAre", "\x9b\xc3\xa9\xff", {0x9B, 0xC3, 0xA9, 0xFF}},
    // Cursor keys, CSI and SS3.
    {"CsiArrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"Ss3Arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"XtermHomeEnd", "\x1b[H\x1b[F\x1bOH\x1bOF", {kKeyHome, kKeyEnd, kKeyHome, kKeyEnd}},
    {"ConsoleAndTmuxHomeEnd", "\x1b[1~\x1b[4~", {kKeyHome, kKeyEnd}},
    {"RxvtHomeEnd", "\x1b[7~\x1b[8~", {kKeyHome, kKeyEnd}},
    {"InsDelPages", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {kKeyInsert, kKeyDelete, kKeyPageUp, kKeyPageDown}},
    // Modifiers as a second parameter.
    {"CtrlLeftRight", "\x1b[1;5D\x1b[1;5C", {kKeyCtrlLeft, kKeyCtrlRight}},
    {"CtrlHomeEnd", "\x1b[1;5H\x1b[1;5F", {kKeyCtrlHome, kKeyCtrlEnd}},
    {"CtrlHomeEndNumbered", "\x1b[1;5~\x1b[4;5~", {kKeyCtrlHome, kKeyCtrlEnd}},
    {"CtrlPages", "\x1b[5;5~\x1b[6;5~", {kKeyCtrlPageUp, kKeyCtrlPageDown}},
    {"ShiftArrowIsTheArrow", "\x1b[1;2D\x1b[1;2A", {kKeyLeft, kKeyUp}},
    {"CtrlShiftLeftIsCtrlLeft", "\x1b[1;6D", {kKeyCtrlLeft}},
    {"CtrlUpIsNoPcKey", "\x1b[1;5A\x1b[2;5~", {kKeyUnknown, kKeyUnknown}},
    {"AltArrowIsNoPcKey", "\x1b[1;3D", {kKeyUnknown}},
    {"RxvtCtrlAndShift", "\x1bOd\x1bOc\x1b[d\x1b[7^\x1b[8^\x1b[6^\x1b[2$",
     {kKeyCtrlLeft, kKeyCtrlRight, kKeyLeft, kKeyCtrlHome, kKeyCtrlEnd, kKeyCtrlPageDown,
      kKeyInsert}},
    // Function keys.
    {"XtermF1ToF4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {kKeyF1, kKeyF1 + 1, kKeyF1 + 2, kKeyF1 + 3}},
    {"F5ToF12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
     {kKeyF1 + 4, kKeyF1 + 5, kKeyF1 + 9, kKeyF11, kKeyF12}},
    {"Vt220F1ToF4", "\x1b[11~\x1b[14~", {kKeyF1, kKeyF1 + 3}},
    {"LinuxConsoleF1ToF5", "\x1b[[A\x1b[[E", {kKeyF1, kKeyF1 + 4}},
    {"ModifiedF1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {kKeyShiftF1, kKeyCtrlF1, kKeyAltF1}},
    {"AltWinsOverCtrlAndShift", "\x1b[1;8P\x1b[1;6Q", {kKeyAltF1, kKeyCtrlF1 + 1}},
    {"ModifiedF5AndF10", "\x1b[15;2~\x1b[21;5~", {kKeyShiftF1 + 4, kKeyCtrlF1 + 9}},
    {"ModifiedF11F12", "\x1b[23;2~\x1b[24;5~\x1b[23;3~",
     {kKeyShiftF11, kKeyCtrlF12, kKeyAltF11}},
    {"OldSs3ModifierDigit", "\x1bO2P\x1bO5S", {kKeyShiftF1, kKeyCtrlF1 + 3}},
    {"F13ToF20AreShiftF3ToF10", "\x1b[25~\x1b[26~\x1b[28~\x1b[31~\x1b[34~",
     {kKeyShiftF1 + 2, kKeyShiftF1 + 3, kKeyShiftF1 + 4, kKeyShiftF1 + 6, kKeyShiftF1 + 9}},
    // Alt as an Esc prefix.
    {"AltLetters", "\x1b" "a\x1bQ\x1bm\x1bO", {kAltA, kAltQ, kAltM, kAltO}},
    {"AltDigitIsNoPcKey", "\x1b" "1", {kKeyUnknown}},
    {"AltBackspaceIsNoPcKey", "\x1b\x7f", {kKeyUnknown}},
    {"AltWithASequence", "\x1b\x1bOP\x1b\x1b[24~\x1b\x1b[D", {kKeyAltF1, kKeyAltF12, kKeyUnknown}},
    // Esc alone and its neighbours.
    {"LoneEsc", "\x1b", {0x1B}},
    {"EscThenControlByte", "\x1b\x03", {0x1B, 0x03}},
    {"EscThenEnter", "\x1b\r", {0x1B, 0x0D}},
    {"EscThenHighByte", "\x1b\xe9", {0x1B, 0xE9}},
    {"TwoEscs", "\x1b\x1b", {0x1B, 0x1B}},
    {"EscThenAltLetter", "\x1b\x1b" "a", {0x1B, kAltA}},
    {"EscThenAltArrow", "\x1b\x1b\x1b[A", {0x1B, kKeyUnknown}},
    // Broken, unknown and cut-off sequences.
    {"CtrlCBreaksASequence", "\x1b[1;\x03", {kKeyUnknown, 0x03}},
    {"HighByteBreaksASequence", "\x1b[1\xb0\x1b[[\xb0" "A",
     {kKeyUnknown, 0xB0, kKeyUnknown, 0xB0, 'A'}},
    {"UnknownFinal", "\x1b[1;5Z\x1b[Z", {kKeyUnknown, kKeyUnknown}},
    {"PrivateParameters", "\x1b[?1;2c\x1b[<0;1;1M", {kKeyUnknown, kKeyUnknown}},
    {"UnknownNumber", "\x1b[99~\x1b[200~", {kKeyUnknown, kKeyUnknown}},
    {"CutOffSequence", "\x1b[1;5", {kKeyUnknown}},
    {"CutOffIntroducer", "\x1b[", {kKeyUnknown}},
    {"KeysAfterASequence", "\x1b[Ab", {kKeyUp, 'b'}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, testing::ValuesIn(kDecoderCases), CaseName());

// Two Escs still wait, because a [ or O may follow and make an Alt sequence, while Esc [ A is
// settled by its final byte.
TEST(KeyDecoder, OnlyTheTimeOutEndsALoneEscOrAnOpenSequence) {
  struct Case {
    const char* bytes;
    bool pending;
  } cases[] = {{"\x1b", true}, {"\x1b[", true}, {"\x1bO", true}, {"\x1b[1;5", true},
               {"\x1b\x1b", true}, {"\x1b[A", false}, {"\x1b" "a", false}, {"x", false}};
  for (const Case& c : cases) {
    bool pending = false;
    Decode(c.bytes, &pending);
    // PrintToString shows the Esc byte in readable form in the failure message.
    EXPECT_EQ(pending, c.pending) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, AnOverlongSequenceEndsAsUnknownAndTheRestArePlainKeys) {
  // 44 bytes: the first 24 are held and end as one unknown key, the other 20 are keys.
  std::vector<int> expected = {kKeyUnknown};
  // The 24 held bytes are Esc, [ and 22 digits, which leaves 40 - 22 = 18 digits.
  expected.insert(expected.end(), 18, '1');
  // The sequence is over by now, so ~ is a plain key and not a final byte.
  expected.push_back('~');
  expected.push_back('x');
  EXPECT_EQ(Decode("\x1b[" + std::string(40, '1') + "~x"), expected);
}

TEST(KeyDecoder, ResetForgetsHeldBytesAndKeys) {
  KeyDecoder decoder;
  decoder.Feed('a');
  // Now one key is decoded and one byte is held, so Reset has both to clear.
  decoder.Feed(0x1B);
  decoder.Reset();
  EXPECT_FALSE(decoder.Pending());
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed('A');  // not the end of Esc [ A any more
  // An ASSERT, because TakeKey may only be called when there is a key.
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), 'A');
}

}  // namespace
}  // namespace tarvolin

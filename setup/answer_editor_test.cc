/*
 * Checks the answer editor by feeding it keys and comparing the line, cursor, mode, bells and
 * ending action that result. A parameterised table covers the editing keys, sending each key as a
 * group of its own so that a refusal undoes nothing typed earlier. The remaining tests call the
 * single-key function directly for mode switching and ending keys, or pass longer groups to check
 * that they are taken or refused as a whole. One helper builds the key lists from a mixture of
 * text and key codes.
 */
#include "setup/answer_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/codecs/keys.h"
#include "tests/case_name.h"

namespace tarvolin {
namespace {

// A run of keys: the bytes of a text, or one key.
struct KeyItem {
  // Lets a string literal stand directly in a Keys list; going through std::string would take two
  // user-defined conversions, which the language does not apply implicitly.
  KeyItem(const char* typed) : KeyItem(std::string(typed)) {}
  KeyItem(const std::string& typed) : keys(typed.begin(), typed.end()) {
    // Where char is signed, byte E9h would arrive as -23, and ApplyKey ignores negative keys; the
    // mask makes it 233.
    for (int& key : keys) key &= 0xFF;
  }
  // A literal 0x00 in a list is an exact match for int, so it comes here and not to the pointer
  // constructor.
  KeyItem(int key) : keys{key} {}
  std::vector<int> keys;
};

std::vector<int> Keys(std::initializer_list<KeyItem> items) {
  std::vector<int> keys;
  for (const KeyItem& item : items) keys.insert(keys.end(), item.keys.begin(), item.keys.end());
  return keys;
}

// As long as kMaxAnswerLength allows. It must stay above kEditCases, whose initialisation reads
// it: objects in one source file are initialised in the order of their definitions.
const std::string kFull(255, 'x');

constexpr int kBackspace = 0x08;
constexpr int kTab = 0x09;
constexpr int kEsc = 0x1B;

// The last two fields have defaults, so a row leaves them out when it ends in overwrite mode
// without a bell.
struct EditCase {
  const char* name;
  std::vector<int> keys;  // typed one at a time
  std::string line;
  size_t cursor;
  bool insertMode = false;
  int bells = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class AnswerEditorTable : public testing::TestWithParam<EditCase> {};

TEST_P(AnswerEditorTable, KeysEditTheLine) {
  AnswerEdit edit;
  int bells = 0;
  // One key per group means a refusal drops that key alone: in The256thCharacterIsRefused the 255
  // characters stay and only the "y" rings. Bells are summed over the whole sequence.
  for (int key : GetParam().keys) bells += ApplyKeyGroup(edit, {key}).bells;
  EXPECT_EQ(edit.line, GetParam().line);
  EXPECT_EQ(edit.cursor, GetParam().cursor);
  EXPECT_EQ(edit.insertMode, GetParam().insertMode);
  EXPECT_EQ(bells, GetParam().bells);
}

// Expected values follow from the cursor arithmetic. TabOverwritesAsTyped starts the tab at cursor
// 1, so 7 blanks replace "bcdefgh" and leave "ij". A tab at 250 needs 6 blanks, making 256, and is
// refused; at 247 it needs 1, making 248. In PunctuationSeparatesWords the first Ctrl+Left stops
// at 13, on "TXT", and the second passes the dot and stops at 7, on "CHAIN".
const EditCase kEditCases[] = {
    // Overwrite and insert.
    {"OverwriteReplacesUnderTheCursor", Keys({"abc", kKeyHome, "X"}), "Xbc", 1},
    {"OverwriteAddsAfterTheEnd", Keys({"ab", kKeyLeft, "XYZ"}), "aXYZ", 4},
    {"InsertMovesTheRestRight", Keys({"abc", kKeyHome, kKeyInsert, "XY"}), "XYabc", 2, true},
    {"CtrlRSwitchesTheModeBothWays", Keys({"abc", kKeyHome, 0x12, "X", 0x12, "Y"}), "XYbc", 2},
    // Deleting.
    {"BackspaceDeletesBeforeTheCursor", Keys({"abc", kBackspace}), "ab", 2},
    {"BackspaceInTheMiddle", Keys({"abcd", kKeyLeft, kBackspace}), "abd", 2},
    {"BackspaceAtTheFirstPositionDeletesUnderIt", Keys({"abc", kKeyHome, kBackspace}), "bc", 0},
    {"BackspaceOnAnEmptyLine", Keys({kBackspace}), "", 0},
    {"DelDeletesUnderTheCursor", Keys({"abc", kKeyHome, kKeyDelete}), "bc", 0},
    {"DelAfterTheLastDoesNothing", Keys({"abc", kKeyDelete}), "abc", 3},
    {"CtrlEndDeletesToTheEnd", Keys({"abcdef", kKeyHome, kKeyRight, kKeyRight, kKeyCtrlEnd}),
     "ab", 2},
    {"CtrlEIsCtrlEnd", Keys({"abcdef", kKeyLeft, kKeyLeft, 0x05}), "abcd", 4},
    {"EscDeletesTheWholeLine", Keys({"abc", kKeyLeft, kEsc}), "", 0},
    {"CtrlUIsEsc", Keys({"abc", 0x15, "d"}), "d", 1},
    // Moving.
    {"LeftAtTheFirstPositionStays", Keys({"ab", kKeyLeft, kKeyLeft, kKeyLeft}), "ab", 0},
    {"CtrlBracketIsLeft", Keys({"ab", 0x1D}), "ab", 1},
    {"RightInsideTheLineMoves", Keys({"ab", kKeyHome, kKeyRight}), "ab", 1},
    {"RightPastTheEndAddsABlank", Keys({"ab", kKeyRight, "c"}), "ab c", 4},
    {"CtrlBackslashIsRight", Keys({"ab", 0x1C, 0x1C}), "ab  ", 4},
    {"HomeAndCtrlK", Keys({"abc", kKeyHome, kKeyEnd, 0x0B}), "abc", 0},
    {"EndAndCtrlN", Keys({"abc", kKeyHome, 0x0E}), "abc", 3},
    // Word moves: "one two  three" has words at 0, 4 and 9.
    {"CtrlLeftToTheWordBefore", Keys({"one two  three", kKeyCtrlLeft}), "one two  three", 9},
    {"CtrlLeftPassesSeparatorsFirst", Keys({"one two  three", kKeyCtrlLeft, kKeyCtrlLeft}),
     "one two  three", 4},
    {"CtrlLeftStopsAtTheFirstPosition",
     Keys({"one two", kKeyCtrlLeft, kKeyCtrlLeft, kKeyCtrlLeft}), "one two", 0},
    {"CtrlLeftFromInsideAWord", Keys({"one two", kKeyLeft, 0x02}), "one two", 4},
    {"CtrlRightToTheNextWord", Keys({"one two  three", kKeyHome, kKeyCtrlRight}),
     "one two  three", 4},
    {"CtrlRightPassesTheRestOfTheWord",
     Keys({"one two  three", kKeyHome, kKeyRight, 0x06, 0x06}), "one two  three", 9},
    {"CtrlRightStopsAfterTheLast", Keys({"one two", kKeyHome, 0x06, 0x06, 0x06}), "one two",
     7},
    {"PunctuationSeparatesWords",
     Keys({"C:\\BBS\\CHAIN.TXT", kKeyCtrlLeft, kKeyCtrlLeft}), "C:\\BBS\\CHAIN.TXT", 7},
    {"HighByteIsASeparator", Keys({"ab\xe9" "cd", kKeyCtrlLeft}), "ab\xe9" "cd", 3},
    // Tab stops every 8 positions from the first character.
    {"TabFromTheFirstPosition", Keys({kTab}), std::string(8, ' '), 8},
    {"TabToTheNextStop", Keys({"abc", kTab, "d"}), "abc     d", 9},
    {"TabOnAStopGoesAWholeStop", Keys({"abcdefgh", kTab}), "abcdefgh" + std::string(8, ' '),
     16},
    {"TabOverwritesAsTyped", Keys({"abcdefghij", kKeyHome, kKeyRight, kTab}), "a       ij", 8},
    {"TabInsertsInInsertMode", Keys({"ab", kKeyHome, kKeyInsert, kTab}),
     std::string(8, ' ') + "ab", 8, true},
    // The 255 limit.
    {"The256thCharacterIsRefused", Keys({kFull, "y"}), kFull, 255, false, 1},
    {"OverwritingAFullLineIsTaken", Keys({kFull, kKeyHome, "y"}), "y" + kFull.substr(1), 1},
    {"InsertingIntoAFullLineIsRefused", Keys({kFull, kKeyHome, kKeyInsert, "y"}), kFull, 0,
     true, 1},
    {"RightAtTheEndOfAFullLineIsRefused", Keys({kFull, kKeyRight}), kFull, 255, false, 1},
    {"RefusedRightLeavesInsertMode", Keys({kFull, kKeyInsert, kKeyRight}), kFull, 255, true, 1},
    {"TabThatWouldPassTheLimitIsRefusedWhole", Keys({std::string(250, 'x'), kTab}),
     std::string(250, 'x'), 250, false, 1},
    {"TabUpToTheLimitIsTaken", Keys({std::string(247, 'x'), kTab}),
     std::string(247, 'x') + " ", 248},
    // Insert mode switched off, or kept.
    {"HomeSwitchesInsertModeOff", Keys({"abc", kKeyInsert, kKeyHome, "X"}), "Xbc", 1},
    {"CtrlJSwitchesInsertModeOffAndEntersNothing", Keys({"ab", kKeyInsert, 0x0A}), "ab", 2},
    {"DelKeepsInsertMode", Keys({"abc", kKeyHome, kKeyInsert, kKeyDelete, "X"}), "Xbc", 1,
     true},
    {"BackspaceKeepsInsertMode", Keys({"abc", kKeyInsert, kBackspace, "X"}), "abX", 3, true},
    {"CtrlTEntersNothingAndKeepsInsertMode", Keys({"ab", kKeyInsert, 0x14}), "ab", 2, true},
    // Characters entered as they are.
    {"ControlCharacterKeys",
     Keys({0x01, 0x04, 0x0F, 0x10, 0x11, 0x13, 0x16, 0x17, 0x18, 0x19, 0x1A}),
     "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11},
    {"HighBytesAndDel", Keys({0x80, 0xE9, 0xFF, 0x7F}), "\x80\xe9\xff\x7f", 4},
    // Keys that only sound the bell, and keys ignored.
    {"BellKeys",
     Keys({"ab", kKeyUp, kKeyDown, kKeyCtrlHome, kKeyCtrlPageDown, 0x07, 0x0C, 0x1E, 0x1F, 0x00,
           ScanKey(0x1E), kKeyShiftF1, kKeyCtrlF1 + 9, kKeyAltF1 + 4, kKeyShiftF11,
           kKeyCtrlF12, kKeyAltF12}),
     "ab", 2, false, 16},
    {"IgnoredKeys",
     Keys({"ab", kKeyF1, kKeyF1 + 9, kKeyF11, kKeyF12, kKeyPageUp, kKeyPageDown,
           kKeyCtrlPageUp, kKeyUnknown}),
     "ab", 2},
    {"BellKeysKeepInsertMode", Keys({"ab", kKeyInsert, kKeyUp}), "ab", 2, true, 1},
};

// Makes a separate test of each row, named by the generator in the last argument. GoogleTest
// requires such names to be unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, AnswerEditorTable, testing::ValuesIn(kEditCases), CaseName());

TEST(AnswerEditor, TheseKeysSwitchInsertModeOffBeforeTheyAct) {
  const int switchesOff[] = {'\r', kEsc, 0x15, kKeyCtrlEnd, 0x05, 0x0A, kKeyHome, 0x0B,
                             kKeyEnd, 0x0E, kKeyLeft, 0x1D, kKeyRight, 0x1C, kKeyCtrlLeft,
                             0x02, kKeyCtrlRight, 0x06};
  for (int key : switchesOff) {
    // A new edit for each key, since one that had already lost insert mode would hide a key that
    // fails to switch it off. Cursor 1 of 3 leaves characters on both sides, so Right moves here
    // and does not add a blank.
    AnswerEdit edit{"abc", 1, true};
    ApplyKey(edit, key);
    EXPECT_FALSE(edit.insertMode) << key;
  }
  // Tab and "x" do change the line here, and Del and Backspace shorten it, yet the mode has to
  // survive them all.
  const int keepsIt[] = {kBackspace, kKeyDelete, kTab, 0x14, 'x', kKeyUp, kKeyF1};
  for (int key : keepsIt) {
    AnswerEdit edit{"abc", 1, true};
    ApplyKey(edit, key);
    EXPECT_TRUE(edit.insertMode) << key;
  }
}

TEST(AnswerEditor, EnterAcceptsWhereverTheCursorIs) {
  AnswerEdit edit{"abc", 1, true};
  EXPECT_EQ(ApplyKey(edit, '\r'), KeyAction::kAccept);
  EXPECT_EQ(edit.line, "abc");
  // The same edit can be used after Enter, because an accepted line is left in place and the
  // editor keeps no state outside the struct.
  EXPECT_EQ(ApplyKey(edit, 0x03), KeyAction::kBreak);
  EXPECT_EQ(ApplyKey(edit, kKeyCtrlBreak), KeyAction::kBreak);
  EXPECT_EQ(ApplyKey(edit, kKeyEndOfInput), KeyAction::kEndOfInput);
  EXPECT_EQ(edit.line, "abc");
}

TEST(AnswerEditor, AGroupThatWouldPassTheLimitIsRefusedWholeWithOneBell) {
  struct Case {
    const char* name;
    // 250 leaves room for five more characters: "abcde" reaches 255 and is taken, while the "f" of
    // "abcdef" would make 256 and refuses the group.
    size_t length;  // of the line before the group
    std::vector<int> group;
    size_t lengthAfter;
    int bells;
    KeyAction ending;
  } cases[] = {
      {"FitsExactly", 250, Keys({"abcde"}), 255, 0, KeyAction::kNone},
      {"OneTooMany", 250, Keys({"abcdef"}), 250, 1, KeyAction::kNone},
      {"BellKeysOfARefusedGroupAreSilent", 250, Keys({kKeyUp, kKeyUp, "abcdef"}), 250, 1,
       KeyAction::kNone},
      {"BellKeysOfATakenGroupRing", 0, Keys({kKeyUp, "a", kKeyDown}), 1, 2, KeyAction::kNone},
      {"EnterStillAcceptsAfterARefusal", 250, Keys({"abcdef\r"}), 250, 1, KeyAction::kAccept},
      {"BreakStillActsAfterARefusal", 250, Keys({"abcdef", 0x03}), 250, 1, KeyAction::kBreak},
      {"EnterAfterATakenGroup", 0, Keys({"ab\r"}), 2, 0, KeyAction::kAccept},
  };
  for (const Case& c : cases) {
    // The cursor starts after the last character, so that typing in overwrite mode adds to the
    // line; further left, the same letters would replace others and fit.
    AnswerEdit edit{std::string(c.length, 'x'), c.length, false};
    GroupOutcome outcome = ApplyKeyGroup(edit, c.group);
    EXPECT_EQ(edit.line.size(), c.lengthAfter) << c.name;
    // For the refused group with two Up keys this expects 1, not 3: the two bells already counted
    // are discarded and one is set for the refusal.
    EXPECT_EQ(outcome.bells, c.bells) << c.name;
    EXPECT_EQ(outcome.ending, c.ending) << c.name;
  }
}

TEST(AnswerEditor, ARefusedGroupLeavesCursorModeAndKeyLineAlone) {
  AnswerEdit edit{std::string(250, 'x'), 3, false};
  // Ctrl+T sets the toggle and End takes the trial copy's cursor from 3 to 250, so the letters are
  // added at the end and the sixth is refused. Without End they would overwrite from 3 and the
  // group would be taken.
  GroupOutcome outcome = ApplyKeyGroup(edit, Keys({0x14, kKeyInsert, kKeyEnd, "abcdef"}));
  // Still 3, because the cursor moved only in the copy, which is thrown away.
  EXPECT_EQ(edit.cursor, 3u);
  EXPECT_FALSE(edit.insertMode);
  EXPECT_FALSE(outcome.toggleKeyLine);
}

// Two Ctrl+T in one group cancel out, so the caller has at most one change of the key line to make
// per group. The edit can be shared between the calls, as Ctrl+T leaves it unchanged.
TEST(AnswerEditor, CtrlTInAGroupTogglesByItsCount) {
  AnswerEdit edit;
  EXPECT_TRUE(ApplyKeyGroup(edit, {0x14}).toggleKeyLine);
  EXPECT_FALSE(ApplyKeyGroup(edit, {0x14, 0x14}).toggleKeyLine);
}

}  // namespace
}  // namespace tarvolin

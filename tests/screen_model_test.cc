/*
 * Feeds text and escape sequences to small screens and checks the rows, cursor, and bells that
 * result.
 */
#include "tests/screen_model.h"

#include <gtest/gtest.h>

namespace tarvolin::testing {
namespace {

TEST(ScreenModel, WrapsAtTheNextCharacterAfterTheLastColumn) {
  ScreenModel screen(3, 4);
  screen.Feed("abcd");
  EXPECT_EQ(screen.CursorRow(), 0) << "the cursor waits in the last column";
  screen.Feed("e");
  EXPECT_EQ(screen.Row(0), "abcd");
  EXPECT_EQ(screen.Row(1), "e");
  screen.Feed("fgh\r\nx");
  EXPECT_EQ(screen.Row(2), "x") << "CR LF after a full row makes no empty row";
}

TEST(ScreenModel, ScrollsOnlyTheScrollingRegion) {
  ScreenModel screen(3, 10);
  // The region is the upper two rows, so the second LF comes at its bottom and scrolls "one" away.
  screen.Feed("\x1b[3;1Hkeys\x1b[1;2r\x1b[1;1Hone\r\ntwo\r\nthree");
  EXPECT_EQ(screen.Row(0), "two");
  EXPECT_EQ(screen.Row(1), "three");
  EXPECT_EQ(screen.Row(2), "keys");
}

TEST(ScreenModel, ClearsMovesAndTakesSequencesInPieces) {
  ScreenModel screen(3, 10);
  screen.Feed("abc\x1b[");
  // The pieces are cut right after Esc [ and between two parameters, so a sequence has to survive
  // from one call to the next.
  screen.Feed("H\x1b[2J\x1b[2;");
  screen.Feed("3Hx\a\x1b[2 q");
  EXPECT_EQ(screen.Row(0), "");
  EXPECT_EQ(screen.Row(1), "  x");
  EXPECT_EQ(screen.Bells(), 1);
  EXPECT_EQ(screen.Cursor(), CursorLook::kBlock);
}

}  // namespace
}  // namespace tarvolin::testing

/*
 * Checks that separators at the ends, side by side or alone yield no empty piece.
 */
#include "platform/codecs/text_pieces.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(PiecesBetween, LeavesOutTheEmptyPieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(PiecesBetween("", " "), Pieces{});
  EXPECT_EQ(PiecesBetween("   ", " "), Pieces{});
  EXPECT_EQ(PiecesBetween("PLAY.BAT", " "), Pieces{"PLAY.BAT"});
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(PiecesBetween("  PLAY.BAT  3   X ", " "), (Pieces{"PLAY.BAT", "3", "X"}));
  EXPECT_EQ(PiecesBetween("\\GAME\\\\SUB/X\\", "\\/"), (Pieces{"GAME", "SUB", "X"}));
}

}  // namespace
}  // namespace tarvolin

/*
 * Checks that Escaped keeps printable ASCII as it is, but turns the backslash, control bytes and
 * bytes from 0x7F up into \xHH with upper-case digits.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvolin {
namespace {

TEST(Text, EscapedOutsideTextCannotEndOrForgeALine) {
  // The NUL case gives its length of 3, because a plain literal would end at the NUL.
  struct Case {
    std::string outside;
    std::string escaped;
  } cases[] = {
      {"Sam Smith", "Sam Smith"},
      {"40\r\n2026-12-21T07:05:09+01:00 tarvolin[1] user 1 menu choice D",
       "40\\x0D\\x0A2026-12-21T07:05:09+01:00 tarvolin[1] user 1 menu choice D"},
      {"\x1b[2Jname", "\\x1B[2Jname"},
      {"\x1b]0;owned\x07\x9b", "\\x1B]0;owned\\x07\\x9B"},
      {"C:\\BBS\\x0A", "C:\\x5CBBS\\x5Cx0A"},  // a backslash never passes for an escape
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7f\x80\xff~ ", "\\x7F\\x80\\xFF~ "},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.outside), c.escaped) << c.outside;
}

}  // namespace
}  // namespace tarvolin

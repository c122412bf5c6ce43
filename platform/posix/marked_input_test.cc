/*
 * Feeds marked tty streams through MarkedInput and compares the result as text, with errors shown
 * in angle brackets.
 */
#include "platform/posix/marked_input.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvolin {
namespace {

using namespace std::string_literals;

// The decoded stream as text: a byte that came with an error is written "<c>" ("<\0>" for a
// break).
std::string Decoded(const std::string& stream) {
  // One decoder takes the whole stream, because its place within a mark must carry over from byte
  // to byte.
  MarkedInput input;
  std::vector<ReceivedByte> bytes;
  for (char c : stream) input.Feed(static_cast<unsigned char>(c), &bytes);
  std::string text;
  for (ReceivedByte byte : bytes) {
    if (byte.error) text += "<";
    text += static_cast<char>(byte.value);
    if (byte.error) text += ">";
  }
  return text;
}

TEST(MarkedInput, DecodesTheDriversMarks) {
  // The s suffix keeps the zero bytes that would otherwise end the string. "\xFF" and "b" are
  // separate literals because a hex escape would take in the b as another digit.
  struct Case {
    const char* name;
    std::string stream;
    std::string decoded;
  } cases[] = {
      {"PlainBytes", "ab\0\r"s, "ab\0\r"s},
      {"DoubledFFIsOneFF", "a\xFF\xFF" "b", "a\xFF" "b"},
      {"FramingError", "a\xFF\0c" "d"s, "a<c>d"},
      {"Break", "\xFF\0\0" "q"s, "<\0>q"s},
      {"FramingErrorOnFF", "\xFF\0\xFF"s, "<\xFF>"},
      {"MarksOneAfterAnother", "\xFF\0x\xFF\xFF\xFF\0\0"s, "<x>\xFF<\0>"s},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.stream), c.decoded) << c.name;
}

}  // namespace
}  // namespace tarvolin

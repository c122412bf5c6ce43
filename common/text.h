// Texts: 8-bit byte strings of at most 32,767 bytes, never converted between character sets.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvolin {

using Text = std::string;

constexpr size_t kMaxTextLength = 32767;

// The parts joined in order. Raises 5 "Illegal function call" when the result would be longer
// than kMaxTextLength.
Text Join(std::initializer_list<std::string_view> parts);

// Appends `more` to `text`; raises 5 beyond kMaxTextLength.
void Append(Text& text, std::string_view more);

// The text with a to z made A to Z; every other byte unchanged.
Text UpperCase(std::string_view text);

// `outside` (bytes from a file, a setting or another program: a name, a path, a message) as it
// may be shown or logged: every byte outside printable ASCII, and the backslash itself, as \xNN
// (two upper-case hex digits), so that no text can end a line, forge one, move a terminal's
// cursor or pass for an escape. Printable ASCII, the blank included, stays as it is, except
// the bytes of `alsoEscaped`, written as \xNN too where they would end the text early (a
// blank that ends a field, a double quote that ends a quoted name).
Text Escaped(std::string_view outside, std::string_view alsoEscaped = {});

}  // namespace tarvolin

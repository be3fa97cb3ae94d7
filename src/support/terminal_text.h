// Text from outside the program (file names, option values, the values of a
// machine file) made safe to show on a terminal. Pure: no I/O of any kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence at the start of `text` and the
// character it encodes, or 0 when the first byte does not begin one (a
// stray continuation byte, a cut sequence, an overlong form, a surrogate).
std::size_t utf8_sequence(std::string_view text, std::uint32_t& code);

// The text with every byte a terminal could act on written out as an
// escape, so that no name or value can move the cursor, clear the screen,
// set the window title or reorder what is shown: newline as \n, every other
// C0 control byte, DEL, each byte of a C1 control character or of a
// character that reorders text (bidirectional overrides and isolates), and
// each byte that is not part of valid UTF-8, as \ooo in octal. Everything
// else, backslash included, is kept as given, so escaping text twice gives
// what escaping it once gave.
std::string display_name(std::string_view text);

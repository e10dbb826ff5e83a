#pragma once
// Unicode services of the line counter: UTF-8 decoding, the character classes its patterns
// use, and lower-casing. The one place that speaks to ICU.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cotal::unicode {

// One decoded character: `length` bytes starting at the decoded position. `valid` is false for
// a byte that does not start a well-formed UTF-8 sequence (then `length` is 1).
struct Decoded {
  char32_t code_point;
  std::uint8_t length;
  bool valid;
};

// Decodes the character at `pos` (< text.size()) by the strict rules of UTF-8: no overlong
// forms, no surrogates, nothing above U+10FFFF.
Decoded decode(std::string_view text, std::size_t pos);
// Decodes the character that ends just before `end` (> 0); invalid when the bytes before `end`
// do not end with a well-formed character.
Decoded decode_before(std::string_view text, std::size_t end);
bool is_valid_utf8(std::string_view text);

// Unicode White_Space.
bool is_white_space(char32_t c);
// The word characters of Unicode regular expressions: Alphabetic, marks, decimal digits,
// connector punctuation and the two join controls.
bool is_word(char32_t c);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);
// Full Unicode default lower-casing (root locale, final sigma included) of the text read as
// UTF-8, ill-formed sequences becoming U+FFFD first.
std::string to_lower(std::string_view text);

}  // namespace cotal::unicode

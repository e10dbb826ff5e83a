// UTF-8 reading for the summary texts: character by character, with a U+FFFD for every byte
// that does not start a well-formed sequence, so that broken input never reaches the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rg {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Utf8Char {
  char32_t code = 0;  // kReplacementChar for an ill-formed byte
  size_t length = 0;  // bytes taken from the text, at least 1
};

// Decodes the character at the start of `text` (which must not be empty). Overlong forms,
// surrogates and values above U+10FFFF are ill-formed: one byte is taken and read as U+FFFD.
Utf8Char decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code);

// The number of characters as `decode_utf8` reads them.
size_t count_chars(std::string_view text);

// The text with every ill-formed byte replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace rg

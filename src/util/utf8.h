// UTF-8 for texts from outside: validation, lossy conversion (each maximal invalid subpart
// becomes one U+FFFD, as the program shows every text that is not UTF-8), character decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rg {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// The length of the well-formed sequence at text[i], or 0 when none starts there.
size_t utf8_sequence_length(std::string_view text, size_t i);

bool is_valid_utf8(std::string_view text);
// `text` with every maximal invalid subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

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

// Unicode's White_Space property.
bool is_unicode_space(char32_t code);

}  // namespace rg

#pragma once
// Internal helpers of the language lookups shared with the counting code.

#include <optional>
#include <string_view>

#include "cotal/source_language.h"

namespace cotal {

// The first-line rule alone: the language named by the interpreter line of `first_bytes` (the
// bytes a single read of the file's start returned).
std::optional<SourceLanguage> for_interpreter_line(std::string_view first_bytes);

// An attribute value (a style or template lang): trimmed of ASCII white space, lower-cased and
// looked up by lower-cased display name.
std::optional<SourceLanguage> language_from_attribute(std::string_view value);

// A fence's info text: the first comma-separated piece (untrimmed) that names a language by
// its lower-cased display name.
std::optional<SourceLanguage> language_from_info_string(std::string_view info);

// Bytes 9 to 13 and 32, the line counter's white space.
inline bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
std::string_view trim_ascii_whitespace(std::string_view text);

}  // namespace cotal

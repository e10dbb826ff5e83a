// The line counter's language lookups on any bytes: interpreter lines, extensions, names, MIME
// types, tag attributes and fence info strings. Every lookup is total, and a language found by
// name is found again by its own names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cotal/cotal.h"
#include "fuzz_support.h"
#include "language/language_type.h"

namespace {

void check_names(std::optional<cotal::SourceLanguage> language) {
  if (!language) return;
  rg::fuzz::check(cotal::parse_name(cotal::value_name(*language)) == language,
                  "a language is found by its value name");
  rg::fuzz::check(cotal::parse_name(cotal::display_name(*language)).has_value(),
                  "a display name names a language");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = rg::fuzz::as_text(data, size);
  check_names(cotal::for_interpreter_line(text));
  check_names(cotal::for_extension(text));
  check_names(cotal::parse_name(text));
  check_names(cotal::parse_lower_name(text));
  check_names(cotal::for_mime_type(text));
  check_names(cotal::language_from_attribute(text));
  check_names(cotal::language_from_info_string(text));
  const std::string_view trimmed = cotal::trim_ascii_whitespace(text);
  rg::fuzz::check(trimmed.empty() || (trimmed.data() >= text.data() &&
                                      trimmed.data() + trimmed.size() <= text.data() + text.size()),
                  "trimming returns a part of its input");
  if (auto language = cotal::parse_name(text))
    rg::fuzz::check(cotal::value_name(*language) == text || cotal::display_name(*language) == text,
                    "an exact name is one of the language's names");
  return 0;
}

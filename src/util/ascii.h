// ASCII character classes and case folding, for the texts whose rules are ASCII alone (git's
// names and emails, URLs, version numbers, option names), whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace rg {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `c` in lower case when it is an ASCII capital, else `c` itself (bytes of UTF-8 included).
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

}  // namespace rg

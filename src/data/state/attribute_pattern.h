// git's matching of attribute patterns against paths, byte for byte as git's own matcher does.
#pragma once

#include <string_view>

namespace rg::git {

// git's wildmatch over byte ranges: "*" and "?" (not "/" with `pathname`), "**" as whole
// components, classes with ranges, negation and names, backslash escapes; `fold` compares
// ASCII letters ignoring case, with git's quirks (an escaped or bracketed capital letter only
// matches itself, which a folded name never holds).
bool wild_match(std::string_view pattern, std::string_view text, bool pathname, bool fold);

// Whether `a` and `b` hold the same bytes, ASCII letters compared ignoring case with `fold`.
bool same_bytes(std::string_view a, std::string_view b, bool fold);

}  // namespace rg::git

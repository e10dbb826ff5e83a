// Git byte strings (reference names, identities, command output) turned into the texts we show.
#pragma once

#include <string>
#include <string_view>

namespace rg::git {

// `bytes` as UTF-8 with every maximal invalid subsequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// A full reference name without its category prefix ("refs/heads/", "refs/tags/",
// "refs/remotes/", else "refs/"); the name itself when none applies.
std::string_view short_reference_name(std::string_view full_name);

}  // namespace rg::git

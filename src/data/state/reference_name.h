// Short forms of full reference names, as shown in the HEAD field and the tag name.
#pragma once

#include <string_view>

namespace rg::git {

// A full reference name without its category prefix ("refs/heads/", "refs/tags/",
// "refs/remotes/", else "refs/"); the name itself when none applies.
std::string_view short_reference_name(std::string_view full_name);

}  // namespace rg::git

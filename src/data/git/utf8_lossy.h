// Git byte strings (names, e-mails, paths) as display text.
#pragma once

#include <string>
#include <string_view>

namespace rg::git {

// `bytes` as UTF-8 with every invalid sequence (each maximal invalid subpart) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace rg::git

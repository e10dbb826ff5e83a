// Strict SemVer 2.0.0 versions, as Cargo.toml requires them.
#pragma once

#include <string_view>

#include "util/result.h"

namespace rg {

// Checks `text` is MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]: numbers without leading zeros that fit
// 64 bits, non-empty dot-separated identifiers of [0-9A-Za-z-], numeric pre-release identifiers
// without leading zeros. "1.2", "v1.2.3", "01.2.3" and "1.2.3-" are errors.
Status check_semver(std::string_view text);

}  // namespace rg

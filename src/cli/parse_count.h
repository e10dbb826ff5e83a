// The count parser of the command line's number options.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/result.h"

namespace rg {

// Parses an unsigned 64-bit count: one optional "+", then ASCII digits and nothing else.
// Failure reasons: "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type".
Result<uint64_t> parse_count(std::string_view text);

}  // namespace rg

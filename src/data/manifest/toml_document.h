// The one place that speaks to the TOML library: parsing turns its exceptions into error values.
#pragma once

#include <toml++/toml.h>

#include <string_view>

#include "util/result.h"

namespace rg {

// Parses a whole TOML document; a syntax error anywhere is an error value with its position.
Result<toml::table> parse_toml(std::string_view text);

// "string", "integer", "table", ... for type errors.
std::string_view toml_type_name(const toml::node& node);

}  // namespace rg

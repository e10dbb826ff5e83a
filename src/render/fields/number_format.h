// Counts with thousands grouping, and byte sizes in units of 1024.
#pragma once

#include <cstdint>
#include <string>

#include "model/value_lists.h"

namespace rg {

// Decimal digits grouped by three from the right with the separator's text ("" for plain).
std::string numfmt_grouped(uint64_t count, NumberSeparator separator);

// The size rounded to two decimals in the largest unit that keeps it below 1024: "1.13 KiB".
std::string byte_size_text(uint64_t bytes);

}  // namespace rg

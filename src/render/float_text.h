// The text of a 64-bit float in the documents: the shortest digits that read back as the same
// value, in plain notation for exponents -5..15 and exponent notation below that.
#pragma once

#include <string>

namespace rg {

// Finite values only: "0.0", "100.0", "33.333333333333336", "0.00001234", "1e-6", "2.5e-7".
std::string float_text(double value);

}  // namespace rg

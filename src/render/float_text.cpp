/*
 * Takes the digits and the exponent of a finite double from to_chars and then places the decimal
 * point itself, so the notation depends only on the exponent. A value that is not finite ends in
 * fault.
 */
#include "render/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "util/fault.h"

namespace rg {

std::string float_text(double value) {
  if (!std::isfinite(value)) fault("float_text: value is not finite");
  std::string out;
  // signbit also catches negative zero, which a comparison with 0 would miss; it comes out as
  // "-0.0".
  if (std::signbit(value)) {
    out += '-';
    value = -value;
  }
  if (value == 0) return out + "0.0";

  // Shortest round-trip digits come from to_chars in scientific form: "d.ddde[+-]XX".
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) fault("float_text: to_chars failed");
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  size_t e_pos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_pos))
    if (c != '.') digits += c;
  int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
  int n = static_cast<int>(digits.size());

  // For 1.234e-05 the digits are "1234" and the exponent is -5, so four zeros follow "0." and give
  // 0.00001234. For 100 the single digit is padded with two zeros and ".0".
  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      if (n <= exponent + 1) {
        out += digits;
        out.append(static_cast<size_t>(exponent + 1 - n), '0');
        out += ".0";
      } else {
        out += digits.substr(0, static_cast<size_t>(exponent + 1));
        out += '.';
        out += digits.substr(static_cast<size_t>(exponent + 1));
      }
    } else {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  // Exponents above 15 come here too: 1e16 gives "1e16". The exponent is written again from the
  // integer, so "e-07" becomes "e-7".
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += exponent < 0 ? "e-" : "e";
  out += std::to_string(std::abs(exponent));
  return out;
}

}  // namespace rg

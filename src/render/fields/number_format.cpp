#include "render/fields/number_format.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace rg {

std::string numfmt_grouped(uint64_t count, NumberSeparator separator) {
  const std::string digits = std::to_string(count);
  const std::string_view sep = separator_text(separator);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.append(sep);
    out.push_back(digits[i]);
  }
  return out;
}

std::string byte_size_text(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && bytes >> (10 * (unit + 1)) != 0) ++unit;
  const double divisor = std::ldexp(1.0, static_cast<int>(10 * unit));
  // Halves go away from zero (std::round), so 1152 B is 1.13 KiB and not 1.12.
  const double value = std::round(static_cast<double>(bytes) / divisor * 100.0) / 100.0;
  char buffer[64];
  // Shortest text that reads back as the same double: 1.5, 1024, 0.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string out(buffer, result.ptr);
  out.push_back(' ');
  out.append(kUnits[unit]);
  return out;
}

}  // namespace rg

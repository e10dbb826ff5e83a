#include "cli/parse_count.h"

namespace rg {

Result<uint64_t> parse_count(std::string_view text) {
  if (text.empty()) return Error("cannot parse integer from empty string");
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return Error("invalid digit found in string");
  uint64_t value = 0;
  bool too_large = false;
  for (char c : digits) {
    if (c < '0' || c > '9') return Error("invalid digit found in string");
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (!too_large && (__builtin_mul_overflow(value, 10u, &value) ||
                       __builtin_add_overflow(value, digit, &value))) {
      too_large = true;
    }
  }
  // A bad digit after the overflow point is still reported as a bad digit.
  if (too_large) return Error("number too large to fit in target type");
  return value;
}

}  // namespace rg

/*
 * Checks a version by cutting views out of the caller's text from the right: what follows the
 * first '+', then what follows the first '-' before it, then three parts split at dots. The cuts
 * come before any content check, so a missing dot is reported ahead of a bad digit or identifier.
 * The first failure ends the check, and no parsed value is kept.
 */
#include "data/manifest/semver.h"

#include <fmt/format.h>

#include "util/ascii.h"

namespace rg {
namespace {

bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

Status check_number(std::string_view part, std::string_view what) {
  if (part.empty()) return Error(fmt::format("empty string, expected a semver {}", what));
  for (char c : part)
    if (!is_digit(c)) return Error(fmt::format("unexpected character in {}", what));
  // A lone "0" passes; "01" and "00" do not.
  if (part.size() > 1 && part[0] == '0')
    return Error(fmt::format("invalid leading zero in {}", what));
  uint64_t value = 0;
  for (char c : part) {
    // Computed only to detect overflow: 18446744073709551615 passes, while a final 6 instead of 5
    // overflows in the addition. The digit test above keeps c - '0' within 0 to 9.
    if (__builtin_mul_overflow(value, 10u, &value) ||
        __builtin_add_overflow(value, static_cast<uint64_t>(c - '0'), &value))
      return Error(fmt::format("value of {} exceeds u64::MAX", what));
  }
  return Ok{};
}

Status check_identifiers(std::string_view text, bool numeric_without_zeros, std::string_view what) {
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view id = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (id.empty()) return Error(fmt::format("empty identifier segment in {}", what));
    bool numeric = true;
    for (char c : id) {
      if (!is_ident_char(c)) return Error(fmt::format("unexpected character in {}", what));
      numeric = numeric && is_digit(c);
    }
    // For "1.2.3-01" this fails, but "1.2.3+01" passes since build metadata is checked with the
    // flag off.
    if (numeric_without_zeros && numeric && id.size() > 1 && id[0] == '0')
      return Error(fmt::format("invalid leading zero in {} identifier", what));
    if (dot == std::string_view::npos) return Ok{};
    // After a trailing dot, start equals the text's size, so the next round finds an empty
    // identifier and fails.
    start = dot + 1;
  }
}

}  // namespace

Status check_semver(std::string_view text) {
  std::string_view core = text;
  std::string_view pre, build;
  bool has_pre = false, has_build = false;
  // The '+' is cut first because build metadata may hold '-': "1.2.3+a-b" has no pre-release.
  if (size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (size_t dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    size_t dot = core.find('.');
    if (i < 2 && dot == std::string_view::npos)
      return Error("unexpected end of input while parsing version, expected major.minor.patch");
    parts[i] = core.substr(0, i < 2 ? dot : std::string_view::npos);
    if (i < 2) core.remove_prefix(dot + 1);
  }
  RG_TRY_STATUS(check_number(parts[0], "major version number"));
  RG_TRY_STATUS(check_number(parts[1], "minor version number"));
  RG_TRY_STATUS(check_number(parts[2], "patch version number"));
  if (has_pre) RG_TRY_STATUS(check_identifiers(pre, true, "pre-release"));
  if (has_build) RG_TRY_STATUS(check_identifiers(build, false, "build metadata"));
  return Ok{};
}

}  // namespace rg

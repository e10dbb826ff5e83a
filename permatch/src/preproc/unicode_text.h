// The one wrapper around ICU: normalisation and lower-casing of UTF-8 texts, root locale only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace permatch {

// Unicode Normalization Form C. None when ICU reports a failure (invalid input).
std::optional<std::string> to_nfc(std::string_view utf8);

// Full default lower-casing with the final-sigma condition, in the root locale whatever the
// process locale is (a Turkish locale must not turn "I" into a dotless i). None on failure.
std::optional<std::string> to_lower(std::string_view utf8);

// The length of the longest well-formed UTF-8 prefix of `bytes` (no surrogates, no overlong
// forms): the offset of the first bad sequence, or the whole size.
size_t valid_utf8_prefix(std::string_view bytes);

// Whether `utf8` is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view utf8) { return valid_utf8_prefix(utf8) == utf8.size(); }

// The same test, inline for the short, nearly always ASCII texts of the stored grams.
inline bool is_valid_utf8_short(std::string_view utf8) {
  // The top bits of every byte, gathered by loads that may overlap: a byte-wise loop over the
  // last few bytes was a fifth of loading the corpus.
  const char* p = utf8.data();
  const size_t n = utf8.size();
  uint64_t high = 0;
  if (n >= 8) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      high |= word;
    }
    uint64_t last;
    std::memcpy(&last, p + n - 8, 8);
    high |= last;
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    high = first | last;
  } else {
    for (size_t i = 0; i < n; ++i) high |= static_cast<unsigned char>(p[i]);
  }
  return (high & 0x8080808080808080ull) == 0 || is_valid_utf8(utf8);
}

}  // namespace permatch

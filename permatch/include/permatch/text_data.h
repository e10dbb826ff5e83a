// A licence text in comparable form: its word bigrams, and for queries and stored headers its
// normalised lines and processed text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "permatch/gram_counts.h"

namespace permatch {

struct NgramSet {
  GramCounts map;     // gram (n words joined by U+0020) -> occurrences
  uint8_t n = 2;      // the gram width; 2 everywhere in this system
  uint64_t size = 0;  // grams counted: the sum of the counts in `map`

  // Counts the grams of width `n` of `text`, words split at U+0020 only (empty words count).
  static NgramSet from_text(std::string_view text, uint8_t n);
};

// The Sørensen–Dice similarity of two sets, 0 to 1, in 32-bit floating point; 0 when the widths
// differ or either set is empty.
float dice(const NgramSet& query, const NgramSet& other);

struct TextData {
  NgramSet match_data;
  std::pair<uint64_t, uint64_t> lines_view{0, 0};  // [first line, end line) of lines_normalized
  std::optional<std::vector<std::string>> lines_normalized;
  std::optional<std::string> text_processed;

  // The query form of a raw licence text (valid UTF-8 expected). None when the preprocessing
  // failed (invalid UTF-8, an engine limit, a text of 2 GiB or more): it then matches nothing.
  static std::optional<TextData> from_text(std::string_view raw);
};

}  // namespace permatch

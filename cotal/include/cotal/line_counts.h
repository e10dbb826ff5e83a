#pragma once

#include <cstdint>
#include <vector>

#include "cotal/source_language.h"

namespace cotal {

struct EmbeddedCounts;

// The blank, code and comment lines of one text or embedded block.
struct LineCounts {
  std::uint64_t blank_lines = 0;
  std::uint64_t code_lines = 0;
  std::uint64_t comment_lines = 0;
  // Code of other languages found inside the text, not included in the three counts above.
  // Sorted by language number, at most one entry per language.
  std::vector<EmbeddedCounts> embedded;

  // Adds the other counts into these, embedded entries merged language by language, to any
  // depth.
  void add(const LineCounts& other);
  // The embedded entry for `language`, inserted empty when missing. The reference is valid
  // until the next insertion into `embedded`.
  LineCounts& embedded_entry(SourceLanguage language);
  // The embedded entry for `language`, or null.
  const LineCounts* find_embedded(SourceLanguage language) const;
  // These counts with every embedded count folded in, recursively; the result embeds nothing.
  LineCounts folded() const;

  bool operator==(const LineCounts& other) const;
};

// The code of one other language found inside a text. A struct of its own rather than a pair:
// a pair of a still incomplete LineCounts inside LineCounts is rejected by clang with libstdc++.
struct EmbeddedCounts {
  SourceLanguage language;
  LineCounts counts;

  bool operator==(const EmbeddedCounts& other) const = default;
};

}  // namespace cotal

#pragma once
// The constant tables generated at build time from cotal/data/ (see cotal/tools/gen_tables.py).

#include <cstdint>
#include <span>
#include <string_view>

#include "cotal/source_language.h"

namespace cotal::tables {

inline constexpr std::uint16_t kNoLanguage = 0xFFFF;

struct LanguageNames {
  std::string_view value_name;
  std::string_view display_name;
  std::string_view lower_display_name;
};

struct NameEntry {
  std::string_view key;
  std::uint16_t language;  // kNoLanguage: the interpreter entry that defers to the env table
};

struct DelimiterPair {
  std::string_view start;
  std::string_view end;
  bool operator==(const DelimiterPair&) const = default;
};

// One row of the syntax table; lists keep their table order.
struct SyntaxRow {
  std::span<const std::string_view> line_comments;
  std::span<const std::string_view> extra_tokens;
  std::span<const DelimiterPair> block_comments;
  std::span<const DelimiterPair> nested_comments;
  std::span<const DelimiterPair> strings;
  std::span<const DelimiterPair> doc_strings;
  std::span<const DelimiterPair> verbatim_strings;
  bool comments_nest;
  bool no_trim;
  bool literate;
  bool character_literals;
  bool line_strings;
};

extern const std::span<const LanguageNames, kLanguageCount> kNames;
// Sorted by key bytes, for binary search.
extern const std::span<const NameEntry> kFileNames;
extern const std::span<const NameEntry> kExtensions;
extern const std::span<const NameEntry> kInterpreters;
extern const std::span<const NameEntry> kMimeTypes;
extern const std::span<const NameEntry> kNamesSorted;  // value and display names
extern const std::span<const NameEntry> kLowerDisplayNames;
// In the order tried (prefixes of the second word of an env interpreter line).
extern const std::span<const NameEntry> kEnvInterpreters;
extern const std::span<const SyntaxRow* const, kLanguageCount> kSyntaxRows;

// The entry whose key is exactly `key` in a table sorted by key, or null.
const NameEntry* find_entry(std::span<const NameEntry> table, std::string_view key);

}  // namespace cotal::tables

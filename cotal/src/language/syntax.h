#pragma once
// Each language's syntax rules: its delimiters and flags as views of the constant table, and
// the significant-token matcher that decides which lines need the byte-by-byte scan.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cotal/source_language.h"
#include "language/tables.h"

namespace cotal {

using tables::DelimiterPair;

// Finds a language's significant tokens. No token holds a line feed, and a language has at most
// 26 tokens with at most 8 distinct first bytes, so a first-byte filter followed by a byte
// comparison answers exactly what a multi-literal automaton would.
class TokenMatcher {
 public:
  static constexpr std::size_t kMaxTokens = 26;
  static constexpr std::size_t kMaxFirstBytes = 8;

  TokenMatcher() = default;
  // Faults when the tokens break the limits above or one is empty.
  explicit TokenMatcher(std::span<const std::string_view> tokens);

  // The offset at which the first token occurrence that lies fully inside `text` starts.
  std::optional<std::size_t> find_first(std::string_view text) const;
  bool contains(std::string_view text) const { return find_first(text).has_value(); }
  bool empty() const { return token_count_ == 0; }

 private:
  // The token (if any) that starts at `pos`.
  bool match_at(std::string_view text, std::size_t pos) const;

  std::array<std::string_view, kMaxTokens> tokens_{};  // grouped by first byte
  std::size_t token_count_ = 0;
  std::array<unsigned char, kMaxFirstBytes> first_bytes_{};
  std::size_t first_byte_count_ = 0;
  // Per first byte: 0 when no token starts with it, else 1 + the index of its first token in
  // tokens_; the group runs while the first byte stays the same.
  std::array<std::uint8_t, 256> group_{};
};

// How a language carries code of other languages.
enum class Embedding : std::uint8_t { kNone, kTags, kFences, kTargetCode, kDocComments };

// One language's rules; immutable once built and shared by every count of the language.
struct SyntaxRules {
  SourceLanguage language;
  TokenMatcher significant_tokens;
  std::span<const std::string_view> line_comments;
  std::span<const DelimiterPair> block_comments;
  std::span<const DelimiterPair> nested_comments;
  // block_comments followed by nested_comments; read by the end-of-line rule.
  std::span<const DelimiterPair> all_block_comments;
  std::span<const DelimiterPair> strings;
  std::span<const DelimiterPair> doc_strings;
  std::span<const DelimiterPair> verbatim_strings;
  bool comments_nest = false;
  bool no_trim = false;
  bool literate = false;
  // Outside strings and comments, '<one character or escape>' is skipped whole.
  bool character_literals = false;
  // An open string ends at the end of its line.
  bool line_strings = false;
  // A line that begins with one of these is a comment line, although each also opens a string
  // (Vim Script's '"'): the line comments that equal a string start.
  std::vector<std::string_view> comment_line_starts;
  Embedding embedding = Embedding::kNone;
  // The first bytes of every delimiter the byte scan tests (and the backslash): at any other
  // byte no step of the scan applies except those of an open string's or comment's end.
  std::array<bool, 256> scan_bytes{};
};

// The rules of a language, built once per process on first use.
const SyntaxRules& rules_for(SourceLanguage language);

// The derived significant-token list: string, doc-string, block-comment and nested-comment
// starts (each once, in that order) followed by the extra tokens.
std::size_t significant_token_list(const tables::SyntaxRow& row,
                                   std::array<std::string_view, TokenMatcher::kMaxTokens>& out);

}  // namespace cotal

/*
 * Turns the static syntax tables into one rule set per language and finds the first significant
 * token in a text. On the first lookup every row is converted: its opening delimiters are gathered
 * without duplicates, compiled into a matcher that groups them by first byte, and stored beside
 * views of the row's lists. Later lookups index the finished store by language number, so the
 * store's order must equal the enum's.
 */
#include "language/syntax.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "utils/fault.h"

namespace cotal {
namespace {

// A language not listed here embeds nothing, which is the default for a newly added one.
Embedding embedding_of(SourceLanguage language) {
  switch (language) {
    case SourceLanguage::GlimmerJs:
    case SourceLanguage::GlimmerTs:
    case SourceLanguage::Html:
    case SourceLanguage::RubyHtml:
    case SourceLanguage::Svelte:
    case SourceLanguage::Vue: return Embedding::kTags;
    case SourceLanguage::Markdown:
    case SourceLanguage::UnrealDeveloperMarkdown: return Embedding::kFences;
    case SourceLanguage::LinguaFranca: return Embedding::kTargetCode;
    case SourceLanguage::Rust: return Embedding::kDocComments;
    default: return Embedding::kNone;
  }
}

// Owns what the rules point into, so both vectors must live equally long. Each joined array is a
// separate heap block, so its address holds when the vector of pointers grows or the store is
// moved.
struct RulesStore {
  std::vector<SyntaxRules> rules;
  // Storage of all_block_comments where a row has nested comments (only one language does).
  std::vector<std::unique_ptr<DelimiterPair[]>> joined;
};

RulesStore build_all_rules() {
  RulesStore store;
  store.rules.reserve(kLanguageCount);
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    const tables::SyntaxRow& row = *tables::kSyntaxRows[i];
    SyntaxRules r;
    r.language = static_cast<SourceLanguage>(i);
    std::array<std::string_view, TokenMatcher::kMaxTokens> tokens;
    const std::size_t count = significant_token_list(row, tokens);
    r.significant_tokens = TokenMatcher(std::span(tokens.data(), count));
    r.line_comments = row.line_comments;
    r.block_comments = row.block_comments;
    r.nested_comments = row.nested_comments;
    // Without nested comments the row's own list is viewed directly. Otherwise both lists are
    // copied into one array, block comments first, because a span needs contiguous elements.
    if (row.nested_comments.empty()) {
      r.all_block_comments = row.block_comments;
    } else {
      const std::size_t n = row.block_comments.size() + row.nested_comments.size();
      auto joined = std::make_unique<DelimiterPair[]>(n);
      std::copy(row.block_comments.begin(), row.block_comments.end(), joined.get());
      std::copy(row.nested_comments.begin(), row.nested_comments.end(),
                joined.get() + row.block_comments.size());
      r.all_block_comments = std::span<const DelimiterPair>(joined.get(), n);
      store.joined.push_back(std::move(joined));
    }
    r.strings = row.strings;
    r.doc_strings = row.doc_strings;
    r.verbatim_strings = row.verbatim_strings;
    r.comments_nest = row.comments_nest;
    r.no_trim = row.no_trim;
    r.literate = row.literate;
    r.character_literals = row.character_literals;
    r.line_strings = row.line_strings;
    // Collects line comment markers that are also string openers in the same language. The match
    // is on the whole delimiter, not on a shared prefix.
    for (std::string_view comment : row.line_comments) {
      for (const DelimiterPair& pair : row.strings) {
        if (pair.start == comment) r.comment_line_starts.push_back(comment);
      }
    }
    r.embedding = embedding_of(r.language);
    // Marks the bytes at which a delimiter can begin, plus the backslash for every language. The
    // table is wider than the matcher's token set, since it also takes in line comments and
    // verbatim strings. The casts keep bytes above 127 from becoming negative indexes.
    r.scan_bytes['\\'] = true;
    if (row.character_literals) r.scan_bytes['\''] = true;
    for (std::string_view comment : row.line_comments) {
      r.scan_bytes[static_cast<unsigned char>(comment[0])] = true;
    }
    for (auto list : {row.strings, row.doc_strings, row.verbatim_strings, row.block_comments,
                      row.nested_comments}) {
      for (const DelimiterPair& pair : list) {
        r.scan_bytes[static_cast<unsigned char>(pair.start[0])] = true;
      }
    }
    store.rules.push_back(r);
  }
  return store;
}

}  // namespace

// Fills `out` from the front and returns how many entries are valid. Line comment and verbatim
// openers are not added from their own lists; they count only if another list or the extra tokens
// name them.
std::size_t significant_token_list(const tables::SyntaxRow& row,
                                   std::array<std::string_view, TokenMatcher::kMaxTokens>& out) {
  std::size_t count = 0;
  auto add = [&](std::string_view token) {
    // An opener shared by two lists, such as strings and doc strings, takes one slot.
    if (std::find(out.begin(), out.begin() + count, token) != out.begin() + count) return;
    if (count == out.size()) fault("too many significant tokens");
    out[count++] = token;
  };
  for (auto list : {row.strings, row.doc_strings, row.block_comments, row.nested_comments}) {
    for (const DelimiterPair& pair : list) add(pair.start);
  }
  for (std::string_view extra : row.extra_tokens) add(extra);
  return count;
}

// Lays the tokens out so that those sharing a first byte are adjacent, and records where each
// group starts. The size check comes before the copy, which would otherwise overrun the fixed
// array.
TokenMatcher::TokenMatcher(std::span<const std::string_view> tokens) {
  if (tokens.size() > kMaxTokens) fault("too many significant tokens");
  std::array<std::string_view, kMaxTokens> sorted{};
  std::copy(tokens.begin(), tokens.end(), sorted.begin());
  // Grouping by first byte only; within a group the order does not change any answer.
  std::stable_sort(sorted.begin(), sorted.begin() + tokens.size(),
                   [](std::string_view a, std::string_view b) {
                     return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
                   });
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view token = sorted[i];
    if (token.empty()) fault("empty significant token");
    const auto first = static_cast<unsigned char>(token[0]);
    if (group_[first] == 0) {
      if (first_byte_count_ == kMaxFirstBytes) fault("too many token first bytes");
      first_bytes_[first_byte_count_++] = first;
      group_[first] = static_cast<std::uint8_t>(i + 1);
    }
    tokens_[token_count_++] = token;
  }
}

// Needs `pos` inside the text. For a byte without a group, the unsigned subtraction wraps to a
// huge index and the loop ends at once. Otherwise it walks the group until the first byte changes;
// any match will do, as only yes or no is returned.
bool TokenMatcher::match_at(std::string_view text, std::size_t pos) const {
  const auto first = static_cast<unsigned char>(text[pos]);
  for (std::size_t i = group_[first] - 1u;
       i < token_count_ && static_cast<unsigned char>(tokens_[i][0]) == first; ++i) {
    const std::string_view token = tokens_[i];
    if (token.size() <= text.size() - pos &&
        std::memcmp(text.data() + pos, token.data(), token.size()) == 0) {
      return true;
    }
  }
  return false;
}

// Returns the leftmost offset where a token starts, not which token it is. The early return for an
// empty matcher also guarantees that `needles[0]` below is set.
std::optional<std::size_t> TokenMatcher::find_first(std::string_view text) const {
  if (token_count_ == 0) return std::nullopt;
  const std::size_t n = text.size();
  std::size_t pos = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time against every distinct first byte; most lines hold none of them.
  // Lines of real sources are mostly longer than 16 bytes (bench/count).
  __m128i needles[kMaxFirstBytes];
  for (std::size_t i = 0; i < first_byte_count_; ++i) {
    needles[i] = _mm_set1_epi8(static_cast<char>(first_bytes_[i]));
  }
  // Only full blocks are loaded; a 35-byte text is read at 0 and 16, leaving bytes 32 to 34 to the
  // loop below.
  for (; pos + 16 <= n; pos += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
    __m128i hits = _mm_cmpeq_epi8(block, needles[0]);
    for (std::size_t i = 1; i < first_byte_count_; ++i) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, needles[i]));
    }
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    // Bit k stands for byte `pos + k`, so taking the lowest bit first keeps the result leftmost. A
    // candidate is compared against the whole text, so a token may run past the block's end.
    while (mask != 0) {
      const std::size_t at = pos + static_cast<std::size_t>(__builtin_ctz(mask));
      if (match_at(text, at)) return at;
      // Clears the lowest set bit, for example 1010 to 1000, to move on to the next candidate.
      mask &= mask - 1;
    }
  }
#endif
  // Handles the tail, or the entire text where SSE2 is not available.
  for (; pos < n; ++pos) {
    if (group_[static_cast<unsigned char>(text[pos])] != 0 && match_at(text, pos)) return pos;
  }
  return std::nullopt;
}

// The reference stays valid for the rest of the program, so scanners can keep a pointer to it.
const SyntaxRules& rules_for(SourceLanguage language) {
  // Built together on first use: cheap next to one file's count, and immutable afterwards, so
  // every thread reads them without a lock.
  static const RulesStore store = build_all_rules();
  const auto index = static_cast<std::size_t>(language);
  if (index >= store.rules.size()) fault("language number out of range");
  return store.rules[index];
}

}  // namespace cotal

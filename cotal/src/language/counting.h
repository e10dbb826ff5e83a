#pragma once
// Line counting: the per-line state machine, the text entry that splits off the plain head of a
// text, and the nesting of embedded blocks.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cotal/cotal.h"
#include "language/syntax.h"

namespace cotal {

// Embedded blocks nest at most this deep (a template's child language is Html again, so a
// crafted text could nest without end); deeper openers are plain text of the enclosing
// language. Passed down as an argument: cells and forks run on other threads.
inline constexpr int kMaxEmbeddingDepth = 64;

// The mutable state of one counting pass over one text.
struct LineScanner {
  explicit LineScanner(SourceLanguage language) : rules(&rules_for(language)) {}

  const SyntaxRules* rules;
  // Closing delimiters of the open block comments, innermost last.
  std::vector<std::string_view> comment_stack;
  // Closing delimiter of the open string; none outside strings.
  std::optional<std::string_view> open_string;
  // The target language of a Lingua Franca text; none for every other language.
  std::optional<SourceLanguage> target_language;
  bool open_string_is_doc = false;
  // Set each time a string opens, kept when it closes: the last string opened was verbatim.
  bool open_string_is_verbatim = false;
};

// Counts every line of `text` into `counts`. `depth` is the nesting depth of the text (0 for a
// file), `scratch` a buffer of this depth's own.
void count_lines(LineScanner& scanner, std::string_view text, const CountOptions& options,
                 int depth, std::string& scratch, LineCounts& counts);

// count_text at a nesting depth.
LineCounts count_text_at(SourceLanguage language, std::string_view text,
                         const CountOptions& options, int depth);

struct PlainCounts {
  std::uint64_t blank = 0, code = 0, comment = 0;
};
// Classifies lines that hold no significant token and start outside strings and comments.
PlainCounts classify_plain_lines(std::string_view lines, const SyntaxRules& rules);

// The language named by the first target declaration of a Lingua Franca text.
std::optional<SourceLanguage> lingua_franca_target(std::string_view text);

// count_notebook at a nesting depth.
std::optional<LineCounts> count_notebook_at(std::string_view text, const CountOptions& options,
                                            int depth);

}  // namespace cotal

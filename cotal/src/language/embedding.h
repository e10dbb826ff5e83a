#pragma once
// Embedded code: how a block of another language is recognised at a position of the byte
// scan, which text it spans, its language, and where the scan goes on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cotal/cotal.h"
#include "language/counting.h"
#include "language/patterns.h"

namespace cotal {

// The part of a block text between the opening line break and the trailing indentation: from
// the first byte that is not blank (tab, vertical tab, form feed, carriage return, space) -- or
// just after it when that byte is the line feed ending the opening line -- to the last such
// byte, a final CR LF keeping its CR.
std::string_view strip_first_and_last_line(std::string_view text);

// A block found by the check; its counts go under `language` in the enclosing text's map.
struct EmbeddedBlock {
  SourceLanguage language;
  LineCounts counts;
  std::uint64_t extra_code_lines = 0;  // lines of the enclosing text that the block replaces
  std::uint64_t extra_comment_lines = 0;
  std::size_t resume = 0;  // offset in the text where counting goes on
  bool doc_comment = false;
};

// The embedded-code state of one counting pass: the current line's opener matches and, per
// closing pattern, the next match found, so that no search is repeated over the same bytes.
class EmbeddingScanner {
 public:
  EmbeddingScanner(const SyntaxRules& rules, std::string_view text, const CountOptions& options,
                   int depth, std::string& scratch);

  // Whether the language of the text embeds code and the depth allows another level.
  bool active() const { return active_; }
  // Computes the opener matches of the line [start, end); once per line that is scanned.
  void prepare_line(std::size_t start, std::size_t end);
  // False where `check` certainly finds no block, cheaply: no opener match starts at `pos`, or
  // for doc comments, the byte there is neither white space nor a slash.
  bool may_start_at(std::size_t pos) const;
  // The block that starts at `pos` of the prepared line, if any.
  std::optional<EmbeddedBlock> check(std::size_t pos,
                                     std::optional<SourceLanguage> target_language);

 private:
  struct CaptureList {
    std::array<patterns::Span, 2> entries{};
    std::uint8_t count = 0;
  };
  struct ClosingSearch {
    std::size_t from = std::string_view::npos;
    std::optional<patterns::Span> found;
  };

  std::optional<EmbeddedBlock> check_tags(std::size_t pos);
  std::optional<EmbeddedBlock> check_fence(std::size_t pos);
  std::optional<EmbeddedBlock> check_target(std::size_t pos,
                                            std::optional<SourceLanguage> target_language);
  std::optional<EmbeddedBlock> check_doc_comment(std::size_t pos);
  // The index of the entry of `list` that starts at `pos` and ends within the line.
  std::optional<std::size_t> find_capture_at(const CaptureList& list, std::size_t pos) const;
  // The first match of closing pattern `which` at or after `from`.
  std::optional<patterns::Span> find_closing(std::size_t which, std::size_t from);
  // The first offset at or after `from` that is not white space (the text's size when none).
  std::size_t next_non_space(std::size_t from);

  const SyntaxRules& rules_;
  std::string_view text_;
  const CountOptions& options_;
  int depth_;
  std::string& scratch_;  // the collected bytes of a doc-comment block
  bool active_;
  std::size_t line_end_ = 0;
  std::array<CaptureList, 3> lists_{};
  std::array<ClosingSearch, 3> closing_{};
  std::size_t space_from_ = std::string_view::npos;  // [space_from_, space_to_) is white space
  std::size_t space_to_ = 0;
};

}  // namespace cotal

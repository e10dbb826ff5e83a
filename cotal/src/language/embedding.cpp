/*
 * Recognises a block of another language at a position of a text and counts it as a text of its
 * own, one nesting level deeper. prepare_line records where openers match on a line, may_start_at
 * rules out positions cheaply, and check then settles the block's end and language and hands its
 * bytes to count_text_at. A block may run far past the prepared line, since its end is sought in
 * the whole remaining text. prepare_line has to run before check on each line, because the
 * recorded openers are those of the last prepared line. The remembered closing matches and
 * white-space run outlive the line and save work as positions move forward.
 */
#include "language/embedding.h"

#include "language/language_type.h"

namespace cotal {
namespace {

constexpr std::size_t npos = std::string_view::npos;

struct TagKind {
  std::string_view open;
  std::string_view attribute;
  std::string_view close;
};
// Tried in this order at a position; the first with a match there is the only candidate.
constexpr TagKind kTags[] = {
    {"<script", "type=\"", "</script>"},
    {"<style", "lang=\"", "</style>"},
    {"<template", "lang=\"", "</template>"},
};
// Positions in kTags. lists_ and closing_ are indexed the same way and have three slots, so
// another tag kind needs both arrays widened.
constexpr std::size_t kScript = 0, kStyle = 1;

constexpr std::string_view kTargetOpen = "{=";
constexpr std::string_view kTargetClose = "=}";

// Unlike is_ascii_space this leaves out the line feed, which is how the stripping below can stop
// at a line break instead of running over it.
bool is_blank_byte(unsigned char c) {
  return c == ' ' || c == '\t' || c == 11 || c == 12 || c == '\r';
}

}  // namespace

// For example, "\n  a;\n" gives "  a;\n": the opening line break goes, the indentation of the
// first code line stays. A text of blanks alone comes back unchanged.
std::string_view strip_first_and_last_line(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0) return text;
  std::size_t first = 0;
  while (first < n && is_blank_byte(static_cast<unsigned char>(text[first]))) ++first;
  if (first == n) return text;
  // The backward loop needs no lower bound: the byte at `first` is known not to be blank and stops
  // it.
  std::size_t last = n - 1;
  while (is_blank_byte(static_cast<unsigned char>(text[last]))) --last;
  // Only the line feed that ends the opening line is dropped; code right after the opener
  // keeps its first byte.
  std::size_t start = text[first] == '\n' ? first + 1 : first;
  // Applies when the line feed dropped above is the last byte of the text. A lone "\n" is thus
  // kept as one line feed, while "\r\n" ends with start and end both 1 and gives nothing.
  if (start > n - 1) start = n - 1;
  std::size_t end = last + 1;
  // In "x\r\n" `last` is 2 and so is `end`, which cuts the line feed and leaves "x\r".
  if (text[last] == '\n' && last > 0 && text[last - 1] == '\r') end = last;
  if (start >= end) return {};
  return text.substr(start, end - start);
}

// The rules, options, scratch buffer and text bytes are referred to, not copied, so they must
// outlive the scanner. At depth kMaxEmbeddingDepth the scanner is inactive, which bounds the
// recursion through count_text_at.
EmbeddingScanner::EmbeddingScanner(const SyntaxRules& rules, std::string_view text,
                                   const CountOptions& options, int depth, std::string& scratch)
    : rules_(rules),
      text_(text),
      options_(options),
      depth_(depth),
      scratch_(scratch),
      active_(rules.embedding != Embedding::kNone && depth < kMaxEmbeddingDepth) {}

void EmbeddingScanner::prepare_line(std::size_t start, std::size_t end) {
  line_end_ = end;
  const std::string_view line = text_.substr(start, end - start);
  // Turns matches relative to the line into offsets in the text. Entry 0 is the whole opener and
  // entry 1 the attribute value, stored only along with an opener. The count is reset first, or
  // matches of the previous line would survive.
  auto fill = [&](CaptureList& list, std::optional<patterns::Span> whole,
                  std::optional<patterns::Span> group) {
    list.count = 0;
    if (whole) list.entries[list.count++] = {start + whole->offset, whole->length};
    if (whole && group) list.entries[list.count++] = {start + group->offset, group->length};
  };
  switch (rules_.embedding) {
    case Embedding::kTags:
      for (std::size_t i = 0; i < std::size(kTags); ++i) {
        const auto match = patterns::match_tag_open(line, kTags[i].open, kTags[i].attribute);
        fill(lists_[i], match ? std::optional(match->whole) : std::nullopt,
             match ? match->attribute : std::nullopt);
      }
      break;
    case Embedding::kFences: fill(lists_[0], patterns::match_fence_open(line), std::nullopt); break;
    case Embedding::kTargetCode: {
      const std::size_t at = line.find(kTargetOpen);
      fill(lists_[0],
           at == npos ? std::nullopt : std::optional(patterns::Span{at, kTargetOpen.size()}),
           std::nullopt);
      break;
    }
    case Embedding::kDocComments:
    case Embedding::kNone: break;
  }
}

bool EmbeddingScanner::may_start_at(std::size_t pos) const {
  if (rules_.embedding == Embedding::kDocComments) {
    const auto byte = static_cast<unsigned char>(text_[pos]);
    return byte == '/' || is_ascii_space(byte);
  }
  // Tags fill all three lists, fences and target code only the first; a list that is not filled
  // keeps its count of zero.
  for (const CaptureList& list : lists_) {
    for (std::size_t i = 0; i < list.count; ++i) {
      if (list.entries[i].offset == pos) return true;
    }
  }
  return false;
}

std::optional<EmbeddedBlock> EmbeddingScanner::check(
    std::size_t pos, std::optional<SourceLanguage> target_language) {
  switch (rules_.embedding) {
    case Embedding::kTags: return check_tags(pos);
    case Embedding::kFences: return check_fence(pos);
    case Embedding::kTargetCode: return check_target(pos, target_language);
    case Embedding::kDocComments: return check_doc_comment(pos);
    case Embedding::kNone: break;
  }
  return std::nullopt;
}

std::optional<std::size_t> EmbeddingScanner::find_capture_at(const CaptureList& list,
                                                             std::size_t pos) const {
  for (std::size_t i = 0; i < list.count; ++i) {
    const patterns::Span& e = list.entries[i];
    if (e.offset == pos && e.end() <= line_end_) return i;
  }
  return std::nullopt;
}

std::optional<patterns::Span> EmbeddingScanner::find_closing(std::size_t which, std::size_t from) {
  // Each closing pattern has its own slot. After a search from 10 that found a match at 50, a
  // start of 30 reuses it and a start of 51 searches again. A search that found nothing also
  // answers every later start, so unclosed openers do not rescan the rest of the text.
  ClosingSearch& cached = closing_[which];
  // The first match at or after the last search start is also the first at or after any later
  // start up to that match.
  if (cached.from != npos && from >= cached.from &&
      (!cached.found || from <= cached.found->offset)) {
    return cached.found;
  }
  cached.from = from;
  cached.found.reset();
  const std::string_view rest = text_.substr(from);
  if (rules_.embedding == Embedding::kFences) {
    if (auto m = patterns::match_fence_close(rest)) {
      cached.found = patterns::Span{from + m->offset, m->length};
    }
  } else {
    const std::string_view pattern =
        rules_.embedding == Embedding::kTags ? kTags[which].close : kTargetClose;
    const std::size_t at = rest.find(pattern);
    if (at != npos) cached.found = patterns::Span{from + at, pattern.size()};
  }
  return cached.found;
}

std::size_t EmbeddingScanner::next_non_space(std::size_t from) {
  // Any start inside the last run ends at the same byte. Doc comments are checked from white-space
  // positions too, so without this a long run would be walked again from each of them.
  if (space_from_ != npos && from >= space_from_ && from <= space_to_) return space_to_;
  std::size_t at = from;
  while (at < text_.size() && is_ascii_space(static_cast<unsigned char>(text_[at]))) ++at;
  space_from_ = from;
  space_to_ = at;
  return at;
}

std::optional<EmbeddedBlock> EmbeddingScanner::check_tags(std::size_t pos) {
  std::size_t kind = 0;
  std::optional<std::size_t> index;
  for (; kind < std::size(kTags); ++kind) {
    if ((index = find_capture_at(lists_[kind], pos))) break;
  }
  if (!index) return std::nullopt;
  const CaptureList& list = lists_[kind];
  const std::size_t begin = list.entries[*index].end();
  const auto close = find_closing(kind, begin);
  // A tag without its closing tag opens no block, unlike a fence or target code, which then run to
  // the end of the text.
  if (!close) return std::nullopt;

  std::optional<std::string_view> value;
  // The attribute value, when there is one, is the entry right after the matched opener.
  if (*index + 1 < list.count && list.entries[*index + 1].end() <= line_end_) {
    const patterns::Span& v = list.entries[*index + 1];
    value = text_.substr(v.offset, v.length);
  }
  SourceLanguage language;
  // A script type is looked up as a MIME type, the lang of the other tags as a language name. A
  // missing or unknown value falls back to the tag's default language.
  if (kind == kScript) {
    language = value ? for_mime_type(*value).value_or(SourceLanguage::JavaScript)
                     : SourceLanguage::JavaScript;
  } else {
    const SourceLanguage fallback = kind == kStyle ? SourceLanguage::Css : SourceLanguage::Html;
    language = value ? language_from_attribute(*value).value_or(fallback) : fallback;
  }
  const std::string_view block = text_.substr(begin, close->offset - begin);
  if (trim_ascii_whitespace(block).empty()) return std::nullopt;
  EmbeddedBlock out{
      language, count_text_at(language, strip_first_and_last_line(block), options_, depth_ + 1)};
  out.extra_code_lines = 1;
  // Counting goes on at the closing tag itself, so the tag is still read as enclosing text.
  out.resume = close->offset;
  return out;
}

std::optional<EmbeddedBlock> EmbeddingScanner::check_fence(std::size_t pos) {
  const auto index = find_capture_at(lists_[0], pos);
  if (!index) return std::nullopt;
  const patterns::Span& open = lists_[0].entries[*index];
  // substr throws when fewer than three bytes are left, so this relies on the opener match holding
  // at least three after trimming. What follows them is the info text.
  const std::string_view info =
      trim_ascii_whitespace(text_.substr(open.offset, open.length)).substr(3);
  const auto language = language_from_info_string(info);
  // A fence that names no known language is not a block and stays with the enclosing text.
  if (!language) return std::nullopt;
  const std::size_t begin = open.end();
  const auto close = find_closing(0, begin);
  const std::size_t code_end = close ? close->offset : text_.size();
  EmbeddedBlock out{
      *language,
      count_text_at(*language, trim_ascii_whitespace(text_.substr(begin, code_end - begin)),
                    options_, depth_ + 1)};
  // The opening and closing fence lines count as comments of the enclosing text; an unclosed fence
  // has only the first. Counting resumes after the closing match, so that line is not met again.
  out.extra_comment_lines = close ? 2 : 1;
  out.resume = close ? close->end() : text_.size();
  return out;
}

std::optional<EmbeddedBlock> EmbeddingScanner::check_target(
    std::size_t pos, std::optional<SourceLanguage> target_language) {
  const auto index = find_capture_at(lists_[0], pos);
  if (!index) return std::nullopt;
  const std::size_t begin = lists_[0].entries[*index].end();
  const auto close = find_closing(0, begin);
  const std::size_t end = close ? close->offset : text_.size();
  // Without a known target the block counts as Lingua Franca itself.
  const SourceLanguage language = target_language.value_or(SourceLanguage::LinguaFranca);
  EmbeddedBlock out{
      language, count_text_at(language, strip_first_and_last_line(text_.substr(begin, end - begin)),
                              options_, depth_ + 1)};
  out.resume = end;
  return out;
}

std::optional<EmbeddedBlock> EmbeddingScanner::check_doc_comment(std::size_t pos) {
  const std::size_t n = text_.size();
  const std::size_t first = next_non_space(pos);
  if (first >= n) return std::nullopt;
  const std::string_view rest = text_.substr(first);
  // The first line fixes the prefix for the whole block: a "//!" line after "///" lines ends it,
  // and the other way round.
  std::string_view prefix;
  if (rest.starts_with("///")) {
    prefix = "///";
  } else if (rest.starts_with("//!")) {
    prefix = "//!";
  } else {
    return std::nullopt;
  }
  scratch_.clear();
  std::size_t line = pos;
  while (line < n) {
    // This may skip over line breaks, so blank lines join the block only if another line with the
    // prefix follows. In "/// a\n\n/// b\nfn" the buffer gets " a\n b\n" and `line` stops at 13,
    // the start of "fn".
    const std::size_t content = next_non_space(line);
    if (content >= n || !text_.substr(content).starts_with(prefix)) break;
    const std::size_t lf = text_.find('\n', line);
    const std::size_t end = lf == npos ? n : lf + 1;
    // A line that is only white space belongs to the block but adds nothing to it.
    if (content < end) scratch_.append(text_.substr(content + 3, end - content - 3));
    line = end;
  }
  // The nested pass reads a view into scratch_, so it must not write to this buffer while it runs;
  // deeper levels need their own.
  EmbeddedBlock out{SourceLanguage::Markdown,
                    count_text_at(SourceLanguage::Markdown, trim_ascii_whitespace(scratch_),
                                  options_, depth_ + 1)};
  out.resume = line;
  out.doc_comment = true;
  return out;
}

}  // namespace cotal

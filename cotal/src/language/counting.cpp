#include "language/counting.h"

#include <oneapi/tbb/parallel_invoke.h>

#include <cstring>
#include <memory>

#include "language/embedding.h"
#include "language/language_type.h"
#include "language/patterns.h"
#include "utils/fs.h"
#include "utils/unicode.h"

namespace cotal {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Heads below this size are classified on the calling thread in the same pass: handing them
// to another worker costs more than it saves.
constexpr std::size_t kParallelHeadBytes = std::size_t{1} << 20;

// Scratch buffers by call depth. Embedded blocks count on the same thread, and a thread that
// waits in a fork-join runs other counts meanwhile, so each entry into count_text takes the
// next buffer and gives it back on exit: one buffer per thread would be overwritten.
class ScratchStack {
 public:
  // Buffers are reused in stack order, so the latest one taken must be the first released.
  // Clearing drops the old text but usually keeps the memory for the next count at this depth.
  std::string& acquire() {
    if (depth_ == buffers_.size()) buffers_.push_back(std::make_unique<std::string>());
    std::string& buffer = *buffers_[depth_++];
    buffer.clear();
    return buffer;
  }
  void release() { --depth_; }

 private:
  std::vector<std::unique_ptr<std::string>> buffers_;  // unique_ptr: buffers never move
  std::size_t depth_ = 0;
};

// Ties one buffer to a scope, so every return path gives it back. The lease keeps a reference to
// the stack of the thread that created it and must end on that thread.
class ScratchLease {
 public:
  ScratchLease() : stack_(thread_stack()), buffer_(stack_.acquire()) {}
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  ~ScratchLease() { stack_.release(); }
  std::string& buffer() { return buffer_; }

 private:
  static ScratchStack& thread_stack() {
    thread_local ScratchStack stack;
    return stack;
  }
  // Declared before `buffer_` because members are initialized in this order and the buffer is
  // acquired through the stack.
  ScratchStack& stack_;
  std::string& buffer_;
};

bool is_space(char c) { return is_ascii_space(static_cast<unsigned char>(c)); }

// Empty text counts as all space, which makes a line that trims to nothing blank.
bool all_space(std::string_view text) {
  for (char c : text) {
    if (!is_space(c)) return false;
  }
  return true;
}

bool starts_with_any(std::string_view text, std::span<const std::string_view> prefixes) {
  for (std::string_view p : prefixes) {
    // Comparing the first byte is a cheap filter before the full test; it reads `p[0]`, so no
    // prefix may be empty.
    if (!text.empty() && text[0] == p[0] && text.starts_with(p)) return true;
  }
  return false;
}

// `pos` may equal the text size, as for a backslash that is the last byte, but must not exceed it
// or the subtraction wraps. The delimiter must not be empty: its length test is what keeps
// `text[pos]` in range.
bool starts_at(std::string_view text, std::size_t pos, std::string_view delimiter) {
  return delimiter.size() <= text.size() - pos && text[pos] == delimiter[0] &&
         std::memcmp(text.data() + pos, delimiter.data(), delimiter.size()) == 0;
}

enum class LineKind { kBlank, kCode, kComment };

void add_line(LineCounts& counts, LineKind kind) {
  switch (kind) {
    case LineKind::kBlank: ++counts.blank_lines; break;
    case LineKind::kCode: ++counts.code_lines; break;
    case LineKind::kComment: ++counts.comment_lines; break;
  }
}

// The rule for a line without significant token that starts outside strings and comments.
LineKind classify_plain(std::string_view line, const SyntaxRules& rules) {
  // Without trimming, a comment prefix must stand at the first byte of the line: `  // x` is then
  // code, where the trimmed form is a comment.
  const std::string_view t = rules.no_trim ? line : trim_ascii_whitespace(line);
  if (all_space(t)) return LineKind::kBlank;
  if (rules.literate) return LineKind::kComment;
  if (starts_with_any(t, rules.line_comments)) return LineKind::kComment;
  return LineKind::kCode;
}

// The end-of-line rule for a line that went through the byte scan (`t` untrimmed).
LineKind classify_scanned(std::string_view line, bool started_in_comments,
                          const LineScanner& scanner, bool doc_strings_as_comments) {
  const SyntaxRules& rules = *scanner.rules;
  if (rules.literate) return LineKind::kComment;
  // The state after the line decides first: a string left open makes it code, whatever it began
  // with, unless it is a doc string counted as comment.
  if (scanner.open_string) {
    return doc_strings_as_comments && scanner.open_string_is_doc ? LineKind::kComment
                                                                 : LineKind::kCode;
  }
  const std::string_view t = trim_ascii_whitespace(line);
  if (started_in_comments || starts_with_any(t, rules.line_comments)) return LineKind::kComment;
  for (const DelimiterPair& pair : rules.all_block_comments) {
    if (t.starts_with(pair.start) && t.ends_with(pair.end)) return LineKind::kComment;
  }
  if (!scanner.comment_stack.empty()) {
    for (const DelimiterPair& pair : rules.all_block_comments) {
      if (pair.end == scanner.comment_stack.back() && t.starts_with(pair.start)) {
        return LineKind::kComment;
      }
    }
  }
  return LineKind::kCode;
}

// The pair list entry whose start the text has at `pos`, if any.
const DelimiterPair* pair_at(std::string_view text, std::size_t pos,
                             std::span<const DelimiterPair> pairs) {
  // The first match wins, so the list order decides when one start is a prefix of another.
  for (const DelimiterPair& pair : pairs) {
    if (starts_at(text, pos, pair.start)) return &pair;
  }
  return nullptr;
}

bool is_nested_pair(const SyntaxRules& rules, const DelimiterPair& pair) {
  for (const DelimiterPair& nested : rules.nested_comments) {
    if (nested == pair) return true;
  }
  return false;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bytes after a backslash that an escape takes: the escaped byte and, for the numeric
// escapes, their digits ("\x41", "\u00e9", "\u{1F600}", "\012").
std::size_t escape_length(std::string_view text, std::size_t at) {
  const char kind = text[at];
  std::size_t end = at + 1;
  auto digits = [&](auto accept, std::size_t most) {
    for (std::size_t k = 0; k < most && end < text.size() && accept(text[end]); ++k) ++end;
  };
  if (kind == 'x' || kind == 'U') {
    digits(is_hex_digit, 8);
  } else if (kind == 'u') {
    if (end < text.size() && text[end] == '{') {
      ++end;
      digits(is_hex_digit, 8);
      if (end < text.size() && text[end] == '}') ++end;
    } else {
      digits(is_hex_digit, 4);
    }
  } else if (kind >= '0' && kind <= '7') {
    digits([](char c) { return c >= '0' && c <= '7'; }, 2);
  }
  return end - at;
}

// The length of the character literal that starts with the quote at `p`, or 0 when that quote
// opens none: one character (one UTF-8 sequence) or one escape between two quotes. A lifetime
// ('a), a digit separator (1'000) or a multi-character constant ('ab') is no literal. Kept out
// of the byte scan's loop, which reaches it only at a quote.
[[gnu::noinline]] std::size_t character_literal_at(std::string_view text, std::size_t p) {
  const std::size_t body = p + 1;
  if (body >= text.size() || text[body] == '\'' || text[body] == '\n') return 0;
  std::size_t length;
  if (text[body] == '\\') {
    if (body + 1 >= text.size() || text[body + 1] == '\n') return 0;
    length = 1 + escape_length(text, body + 1);
  } else {
    // A byte that leads no sequence counts as one character, as bytes do everywhere here.
    const auto lead = static_cast<unsigned char>(text[body]);
    length = lead >= 0xC2 && lead <= 0xDF   ? 2
             : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                            : 1;
    if (body + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[body + k]) & 0xC0) != 0x80) return 0;
    }
  }
  const std::size_t close = body + length;
  return close < text.size() && text[close] == '\'' ? close + 1 - p : 0;
}

// One line's byte scan: what it ended in, when not the line's end.
struct ScanStop {
  std::optional<EmbeddedBlock> block;
  std::size_t block_at = 0;
};

// A delimiter step at `p` outside any string: a character literal, a string or a comment
// start. Gives the bytes to pass over after `p`, or none when nothing starts here.
std::optional<std::size_t> open_at(LineScanner& scanner, std::string_view text, std::size_t p,
                                   bool outside_comments) {
  const SyntaxRules& rules = *scanner.rules;
  if (outside_comments) {
    if (text[p] == '\'' && rules.character_literals) {
      if (const std::size_t length = character_literal_at(text, p)) return length - 1;
    }
    const DelimiterPair* opened = pair_at(text, p, rules.doc_strings);
    bool doc = opened != nullptr, verbatim = false;
    if (!opened && (opened = pair_at(text, p, rules.verbatim_strings))) verbatim = true;
    if (!opened) opened = pair_at(text, p, rules.strings);
    if (opened) {
      scanner.open_string = opened->end;
      scanner.open_string_is_doc = doc;
      scanner.open_string_is_verbatim = verbatim;
      return opened->start.size() - 1;
    }
  }
  const DelimiterPair* comment = pair_at(text, p, rules.block_comments);
  if (!comment) comment = pair_at(text, p, rules.nested_comments);
  if (!comment) return std::nullopt;
  if (outside_comments || rules.comments_nest || is_nested_pair(rules, *comment)) {
    scanner.comment_stack.push_back(comment->end);
  }
  return comment->start.size() - 1;
}

// The byte scan of the line [start, end), up to `content_end` at most (white space only
// follows there), updating the scanner's open strings and comments.
ScanStop scan_line(LineScanner& scanner, std::string_view text, std::size_t start, std::size_t end,
                   std::size_t content_end, EmbeddingScanner& embedding) {
  const SyntaxRules& rules = *scanner.rules;
  const bool embeds = embedding.active();
  if (embeds) embedding.prepare_line(start, end);
  std::size_t skip = 0;
  for (std::size_t p = start; p < end; ++p) {
    if (skip > 0) {
      --skip;
      continue;
    }
    if (p >= content_end) break;
    const auto byte = static_cast<unsigned char>(text[p]);
    if (!rules.scan_bytes[byte] && !(embeds && embedding.may_start_at(p)) &&
        !(scanner.open_string && text[p] == scanner.open_string->front()) &&
        !(!scanner.comment_stack.empty() && text[p] == scanner.comment_stack.back().front())) {
      // No step applies here. Skipping such bytes before any delimiter test took one
      // thread from 70 to 128 MB/s on the corpus of bench/count.
      continue;
    }
    if (scanner.open_string && starts_at(text, p, *scanner.open_string)) {
      skip = scanner.open_string->size() - 1;
      scanner.open_string.reset();
      continue;
    }
    if (!scanner.open_string_is_verbatim && text[p] == '\\' &&
        (starts_at(text, p, "\\\\") || pair_at(text, p + 1, rules.strings) != nullptr)) {
      skip = 1;
      continue;
    }
    if (!scanner.comment_stack.empty() && starts_at(text, p, scanner.comment_stack.back())) {
      skip = scanner.comment_stack.back().size() - 1;
      scanner.comment_stack.pop_back();
      continue;
    }
    if (scanner.open_string) continue;
    const bool outside_comments = scanner.comment_stack.empty();
    if (outside_comments && embeds) {
      if (auto block = embedding.check(p, scanner.target_language)) return {std::move(block), p};
    }
    if (const auto opened = open_at(scanner, text, p, outside_comments)) {
      skip = *opened;
      continue;
    }
    if (outside_comments && starts_with_any(text.substr(p), rules.line_comments)) break;
  }
  return {};
}

// The kind of a line that starts with nothing open, when it needs no byte scan.
std::optional<LineKind> unscanned_kind(std::string_view line, const SyntaxRules& rules) {
  const std::string_view t = rules.no_trim ? line : trim_ascii_whitespace(line);
  if (all_space(t)) return LineKind::kBlank;
  if (!rules.significant_tokens.contains(t)) return classify_plain(line, rules);
  // Each of these is a string start, so a significant token.
  if (starts_with_any(t, rules.comment_line_starts)) return LineKind::kComment;
  return std::nullopt;
}

}  // namespace

void count_lines(LineScanner& scanner, std::string_view text, const CountOptions& options,
                 int depth, std::string& scratch, LineCounts& counts) {
  const SyntaxRules& rules = *scanner.rules;
  const bool doc_as_comments = options.doc_strings_as_comments.value_or(false);
  const std::size_t n = text.size();
  // The byte scan stops where only white space is left up to the end of the text: found once
  // here, or every scanned line would look to the end again.
  std::size_t content_end = n;
  while (content_end > 0 && is_space(text[content_end - 1])) --content_end;
  EmbeddingScanner embedding(rules, text, options, depth, scratch);

  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t start = pos;
    const void* lf = std::memchr(text.data() + start, '\n', n - start);
    const std::size_t end =
        lf == nullptr ? n
                      : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    const std::string_view line = text.substr(start, end - start);
    pos = end;

    bool started_in_comments = false;
    if (!scanner.open_string && scanner.comment_stack.empty()) {
      if (const auto kind = unscanned_kind(line, rules)) {
        add_line(counts, *kind);
        continue;
      }
    } else {
      started_in_comments =
          !scanner.comment_stack.empty() || (doc_as_comments && scanner.open_string_is_doc);
    }

    ScanStop stop = scan_line(scanner, text, start, end, content_end, embedding);
    if (!stop.block) {
      add_line(counts, classify_scanned(line, started_in_comments, scanner, doc_as_comments));
      if (rules.line_strings) scanner.open_string.reset();
      continue;
    }
    const EmbeddedBlock& block = *stop.block;
    // A doc-comment block may begin after code on the same line, or at the line break of a
    // line that holds code: that code is still a line of its own.
    if (block.doc_comment &&
        !trim_ascii_whitespace(text.substr(start, stop.block_at - start)).empty()) {
      add_line(counts, classify_scanned(text.substr(start, stop.block_at - start),
                                        started_in_comments, scanner, doc_as_comments));
    }
    counts.code_lines += block.extra_code_lines;
    counts.comment_lines += block.extra_comment_lines;
    counts.embedded_entry(block.language).add(block.counts);
    pos = block.resume;
  }
}

// Expects lines that start outside strings and comments and hold no significant token. No state
// passes between them, which is what allows this to run beside the scan of the tail.
PlainCounts classify_plain_lines(std::string_view lines, const SyntaxRules& rules) {
  PlainCounts out;
  for (std::size_t pos = 0; pos < lines.size();) {
    const std::size_t lf = lines.find('\n', pos);
    const std::size_t end = lf == npos ? lines.size() : lf + 1;
    switch (classify_plain(lines.substr(pos, end - pos), rules)) {
      case LineKind::kBlank: ++out.blank; break;
      case LineKind::kCode: ++out.code; break;
      case LineKind::kComment: ++out.comment; break;
    }
    pos = end;
  }
  return out;
}

std::optional<SourceLanguage> lingua_franca_target(std::string_view text) {
  const auto name = patterns::match_target_declaration(text);
  if (!name) return std::nullopt;
  const std::string_view target = text.substr(name->offset, name->length);
  // This target name is mapped by hand; other names must match a display or value name exactly, or
  // the result is none.
  if (target == "CCpp") return SourceLanguage::C;
  return parse_name(unicode::to_valid_utf8(target));
}

LineCounts count_text_at(SourceLanguage language, std::string_view text,
                         const CountOptions& options, int depth) {
  if (language == SourceLanguage::Jupyter) {
    return count_notebook_at(text, options, depth).value_or(LineCounts{});
  }
  ScratchLease scratch;
  LineScanner scanner(language);
  if (language == SourceLanguage::LinguaFranca)
    scanner.target_language = lingua_franca_target(text);

  LineCounts counts;
  const auto first_token = scanner.rules->significant_tokens.find_first(text);
  const std::size_t head_end =
      first_token ? text.rfind('\n', *first_token) : std::string_view::npos;
  if (head_end == npos) {
    count_lines(scanner, text, options, depth, scratch.buffer(), counts);
    return counts;
  }
  // The lines before the first significant token hold no string, comment or embedded code.
  const std::string_view head = text.substr(0, head_end + 1);
  const std::string_view tail = text.substr(head_end + 1);
  // The head gets its own counts so that the two parallel tasks never write to the same object;
  // they are added once both are done.
  PlainCounts plain;
  if (head.size() >= kParallelHeadBytes) {
    tbb::parallel_invoke(
        [&] { count_lines(scanner, tail, options, depth, scratch.buffer(), counts); },
        [&] { plain = classify_plain_lines(head, *scanner.rules); });
  } else {
    plain = classify_plain_lines(head, *scanner.rules);
    count_lines(scanner, tail, options, depth, scratch.buffer(), counts);
  }
  counts.blank_lines += plain.blank;
  counts.code_lines += plain.code;
  counts.comment_lines += plain.comment;
  return counts;
}

LineCounts count_text(SourceLanguage language, std::string_view text, const CountOptions& options) {
  return count_text_at(language, text, options, 0);
}

std::optional<LineCounts> count_file(const std::filesystem::path& path, SourceLanguage language,
                                     const CountOptions& options) {
  auto bytes = fs::read_all(path);
  if (!bytes) return std::nullopt;
  // The counter only views the decoded text, and the counts hold no views, so nothing refers to
  // the text after the return.
  return count_text_at(language, fs::decode_text(std::move(*bytes)), options, 0);
}

}  // namespace cotal

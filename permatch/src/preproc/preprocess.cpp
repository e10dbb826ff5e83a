#include "preproc/preprocess.h"

#include <cstdint>
#include <limits>
#include <map>

#include "preproc/regex.h"
#include "preproc/unicode_text.h"

namespace permatch {
namespace {

// PCRE2's own \w, \s and \v differ from the Unicode classes these steps are defined with, so
// every class is spelled out: word characters, then the White_Space property.
#define PM_WORD R"(\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control})"
#define PM_SPACE \
  R"(\x{9}-\x{D}\x{20}\x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})"

// Each pattern is compiled on first use; function-local statics give the once-only guard.
const Regex& junk_re() {
  static const Regex re("[^" PM_WORD PM_SPACE R"(\pP]+)");
  return re;
}
const Regex& url_re() {
  static const Regex re("https?://[^" PM_SPACE "]+");
  return re;
}
// Tab, every space separator, backslash, slash, vertical bar and the digit 4: the class of the
// extended pattern "[ \t\p{Zs} \\ / \| \x2044 ]+", whose "\x2044" reads as a space and two 4s.
const Regex& horizontal_space_re() {
  static const Regex re(R"([\t\p{Zs}\\/|4]+)");
  return re;
}
const Regex& quotes_re() {
  static const Regex re(R"(["'\p{Pi}\p{Pf}]+)");
  return re;
}
const Regex& dashes_re() {
  static const Regex re(R"(\p{Pd}+)");
  return re;
}
const Regex& open_brackets_re() {
  static const Regex re(R"(\p{Ps}+)");
  return re;
}
const Regex& close_brackets_re() {
  static const Regex re(R"(\p{Pe}+)");
  return re;
}
const Regex& connectors_re() {
  static const Regex re(R"(\p{Pc}+)");
  return re;
}
const Regex& copyright_sign_re() {
  static const Regex re("[\u00A9\u24B8\u24D2]");
  return re;
}
// \x0B rather than \v: PCRE2's \v also takes U+0085, U+2028 and U+2029.
const Regex& vertical_space_re() {
  static const Regex re(R"([\r\n\x0B\f])");
  return re;
}
const Regex& blank_lines_re() {
  static const Regex re(R"(\n{3,})");
  return re;
}
const Regex& punctuation_re() {
  static const Regex re("[^" PM_WORD PM_SPACE "]+");
  return re;
}
const Regex& title_line_re() {
  static const Regex re(R"(^.*license( version [^)" PM_SPACE R"(]+)?( copyright.*)?\n\n)");
  return re;
}
// Three alternatives: a paragraph of one copyright line, a first line naming copyright, and any
// line that starts like a copyright statement. The last group is possessive: the lazy tail after
// it always succeeds, so it is never backtracked into, and the backtracking form exhausted the
// JIT stack on long copyright lines.
const Regex& copyright_re() {
  static const Regex re(R"((?m)(\n\n|\A\n*)(^\x20*copyright.*?$)+\n\n)"
                        R"(|\A.*copyright.*$)"
                        R"(|^copyright(?:[)" PM_SPACE R"(]+(?:c|\p{Nd}+))++.*?$)");
  return re;
}
const Regex& whitespace_re() {
  static const Regex re("[" PM_SPACE "]+");
  return re;
}

#undef PM_WORD
#undef PM_SPACE

bool is_white_space(uint32_t c) {
  return (c >= 0x9 && c <= 0xD) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point starting at `i` of valid UTF-8; sets `length` to its byte count.
uint32_t decode_at(std::string_view s, size_t i, size_t& length) {
  const auto b = static_cast<uint8_t>(s[i]);
  if (b < 0x80) {
    length = 1;
    return b;
  }
  size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  if (i + n > s.size()) n = s.size() - i;
  uint32_t c = b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
  length = n;
  return c;
}

bool is_continuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

template <class F>
void for_each_line(std::string_view text, F&& f) {
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, end - start));
    start = end + 1;
  }
}

bool apply(const Regex& re, std::string& text, std::string_view replacement) {
  return re.replace_all(text, replacement) != ReplaceStatus::Failed;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t length = 0;
    if (!is_white_space(decode_at(text, begin, length))) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && is_continuation(text[start])) --start;
    size_t length = 0;
    if (!is_white_space(decode_at(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string remove_common_tokens(std::string_view text) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) { lines.push_back(line); });

  // Ordered, so that the first of several equally frequent prefixes is the bytewise smallest.
  std::map<std::string_view, uint32_t> counts;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string_view a = lines[i], b = lines[i + 1];
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    while (common > 0 && common < a.size() && is_continuation(a[common])) --common;
    std::string_view prefix = trim_white_space(a.substr(0, common));
    if (prefix.size() <= 3) continue;
    auto [it, inserted] = counts.try_emplace(prefix, 2);
    if (!inserted) ++it->second;
  }
  if (counts.empty()) return std::string(text);

  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > best->second) best = it;
  const std::string_view prefix = best->first;

  uint32_t total = 0;
  for (auto it = counts.lower_bound(prefix); it != counts.end() && it->first.starts_with(prefix);
       ++it)
    total += it->second;

  const float product = static_cast<float>(lines.size()) * 0.8f;
  const uint32_t threshold = product >= static_cast<float>(std::numeric_limits<uint32_t>::max())
                                 ? std::numeric_limits<uint32_t>::max()
                                 : static_cast<uint32_t>(product);
  if (total < threshold) return std::string(text);

  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
    if (i > 0) out += '\n';
    out += trim_white_space(line);
  }
  return out;
}

std::optional<std::string> normalize_line(std::string line) {
  std::optional<std::string> nfc = to_nfc(line);
  if (!nfc) return std::nullopt;
  std::string text = std::move(*nfc);
  if (!apply(junk_re(), text, "")) return std::nullopt;
  if (!apply(url_re(), text, kUrlPlaceholder)) return std::nullopt;
  if (!apply(horizontal_space_re(), text, " ")) return std::nullopt;
  if (!apply(quotes_re(), text, "'")) return std::nullopt;
  if (!apply(dashes_re(), text, "-")) return std::nullopt;
  if (!apply(open_brackets_re(), text, "(")) return std::nullopt;
  if (!apply(close_brackets_re(), text, ")")) return std::nullopt;
  if (!apply(connectors_re(), text, "_")) return std::nullopt;
  if (!apply(copyright_sign_re(), text, "(c)")) return std::nullopt;
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.size() != text.size()) return std::string(trimmed);
  return text;
}

std::optional<std::string> process_text(std::string text) {
  text = remove_common_tokens(text);
  if (!apply(vertical_space_re(), text, "\n")) return std::nullopt;
  if (!apply(blank_lines_re(), text, "\n\n")) return std::nullopt;
  if (!apply(punctuation_re(), text, "")) return std::nullopt;
  std::optional<std::string> lower = to_lower(text);
  if (!lower) return std::nullopt;
  text = std::move(*lower);
  if (!apply(title_line_re(), text, "")) return std::nullopt;
  if (!apply(copyright_re(), text, "\n\n")) return std::nullopt;
  if (!apply(whitespace_re(), text, " ")) return std::nullopt;
  return std::string(trim_white_space(text));
}

std::optional<Preprocessed> preprocess(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  Preprocessed result;
  bool failed = false;
  for_each_line(text, [&](std::string_view line) {
    if (failed) return;
    std::optional<std::string> normalized = normalize_line(std::string(line));
    if (!normalized) {
      failed = true;
      return;
    }
    result.lines_normalized.push_back(std::move(*normalized));
  });
  if (failed) return std::nullopt;

  std::string joined;
  for (size_t i = 0; i < result.lines_normalized.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += result.lines_normalized[i];
  }
  std::optional<std::string> processed = process_text(std::move(joined));
  if (!processed) return std::nullopt;
  result.text_processed = std::move(*processed);
  return result;
}

}  // namespace permatch

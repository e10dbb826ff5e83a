#include "language/patterns.h"

#include "utils/unicode.h"

namespace cotal::patterns {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The end of the run of characters that `.` takes from `pos`: the first line feed or
// ill-formed byte, or the end of the text.
std::size_t dot_run_end(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b == '\n') return pos;
    if (b < 0x80) {
      ++pos;
      continue;
    }
    const unicode::Decoded d = unicode::decode(text, pos);
    if (!d.valid) return pos;
    pos += d.length;
  }
  return pos;
}

enum class Class { kSpace, kWord, kOther, kInvalid, kEnd };

// The class of the character at `pos` and its length.
Class class_at(std::string_view text, std::size_t pos, std::size_t& length, bool word_matters) {
  if (pos >= text.size()) {
    length = 0;
    return Class::kEnd;
  }
  const unicode::Decoded d = unicode::decode(text, pos);
  length = d.length;
  if (!d.valid) return Class::kInvalid;
  if (unicode::is_white_space(d.code_point)) return Class::kSpace;
  if (word_matters && unicode::is_word(d.code_point)) return Class::kWord;
  return Class::kOther;
}

// The end of the run of characters of class `wanted` from `pos`.
std::size_t run_end(std::string_view text, std::size_t pos, Class wanted) {
  std::size_t length = 0;
  while (class_at(text, pos, length, wanted == Class::kWord) == wanted) pos += length;
  return pos;
}

// The end of the run of characters that `\S` takes from `pos`.
std::size_t non_space_run_end(std::string_view text, std::size_t pos) {
  std::size_t length = 0;
  for (;;) {
    const Class c = class_at(text, pos, length, false);
    if (c != Class::kOther) return pos;
    pos += length;
  }
}

}  // namespace

std::optional<TagMatch> match_tag_open(std::string_view text, std::string_view tag,
                                       std::string_view attribute) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t start = text.find(tag, from);
    if (start == npos) return std::nullopt;
    const std::size_t body = start + tag.size();
    const std::size_t run = dot_run_end(text, body);
    // Everything after the tag name lies inside this run: the quotes, the attribute and '>'
    // are all characters that '.' takes. Positions below are relative to the body.
    const std::string_view s = text.substr(body, run - body);
    const std::size_t last_gt = s.rfind('>');
    if (last_gt == npos) {
      // Every later start inside the same run fails alike.
      from = run;
      continue;
    }
    // The optional group is tried first: the greedy `.*` before the attribute and the greedy
    // group take the last attribute whose value can end at the last quote that some '>'
    // follows.
    const std::size_t quote = s.substr(0, last_gt).rfind('"');
    const std::size_t attr = quote == npos ? npos : s.substr(0, quote).rfind(attribute);
    TagMatch match;
    std::size_t gt;
    if (attr != npos) {
      const std::size_t value = attr + attribute.size();
      match.attribute = Span{body + value, quote - value};
      gt = s.find('>', quote + 1);
    } else {
      gt = s.find('>');
    }
    match.whole = Span{start, body + gt + 1 - start};
    return match;
  }
}

std::optional<Span> match_fence_open(std::string_view text) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t start = text.find("```", from);
    if (start == npos) return std::nullopt;
    const std::size_t info = start + 3;
    const std::size_t info_end = non_space_run_end(text, info);
    std::size_t length = 0;
    if (info_end > info && class_at(text, info_end, length, false) == Class::kSpace) {
      return Span{start, info_end + length - start};
    }
    // A later start whose info text would end at the same place fails alike.
    from = info_end > start + 3 ? info_end : start + 1;
  }
}

std::optional<Span> match_fence_close(std::string_view text) {
  const std::size_t start = text.find("```");
  if (start == npos) return std::nullopt;
  std::size_t length = 0;
  if (class_at(text, start + 3, length, false) != Class::kSpace) length = 0;
  return Span{start, 3 + length};
}

std::optional<Span> match_target_declaration(std::string_view text) {
  constexpr std::string_view kKeyword = "target";
  for (std::size_t from = 0;;) {
    const std::size_t start = text.find(kKeyword, from);
    if (start == npos) return std::nullopt;
    from = start + 1;
    if (start > 0) {
      const unicode::Decoded before = unicode::decode_before(text, start);
      if (before.valid && unicode::is_word(before.code_point)) continue;
    }
    const std::size_t name = run_end(text, start + kKeyword.size(), Class::kSpace);
    if (name == start + kKeyword.size()) continue;
    const std::size_t name_end = run_end(text, name, Class::kWord);
    if (name_end == name) continue;
    const std::size_t after = run_end(text, name_end, Class::kSpace);
    const bool ends =
        after == text.size() || text[after] == '\n' || text[after] == ';' || text[after] == '{';
    // Otherwise `\s*` gives back characters until `$` matches before a line feed in it.
    if (ends || text.substr(name_end, after - name_end).find('\n') != npos) {
      return Span{name, name_end - name};
    }
  }
}

}  // namespace cotal::patterns

/*
 * Sums line counts together with the counts of embedded languages, which nest to any depth. Each
 * level keeps its embedded entries in a vector sorted by language with one entry per language, and
 * the binary searches and the comparison rely on that order.
 */
#include "cotal/line_counts.h"

#include <algorithm>

namespace cotal {
namespace {

auto find_position(std::vector<std::pair<SourceLanguage, LineCounts>>& entries,
                   SourceLanguage language) {
  return std::lower_bound(
      entries.begin(), entries.end(), language,
      [](const std::pair<SourceLanguage, LineCounts>& e, SourceLanguage l) { return e.first < l; });
}

}  // namespace

void LineCounts::add(const LineCounts& other) {
  blank_lines += other.blank_lines;
  code_lines += other.code_lines;
  comment_lines += other.comment_lines;
  for (const auto& [language, counts] : other.embedded) embedded_entry(language).add(counts);
}

// Adds a zero entry when the language is missing. The insertion can move the others, so a
// reference returned earlier must not be used after a later call.
LineCounts& LineCounts::embedded_entry(SourceLanguage language) {
  auto it = find_position(embedded, language);
  if (it == embedded.end() || it->first != language) {
    it = embedded.insert(it, {language, LineCounts{}});
  }
  return it->second;
}

const LineCounts* LineCounts::find_embedded(SourceLanguage language) const {
  auto it = std::lower_bound(
      embedded.begin(), embedded.end(), language,
      [](const std::pair<SourceLanguage, LineCounts>& e, SourceLanguage l) { return e.first < l; });
  if (it == embedded.end() || it->first != language) return nullptr;
  return &it->second;
}

// Sums all nesting levels: 10 code lines embedding 4 that embed 1 give 15. The result has no
// embedded entries.
LineCounts LineCounts::folded() const {
  LineCounts out;
  out.blank_lines = blank_lines;
  out.code_lines = code_lines;
  out.comment_lines = comment_lines;
  for (const auto& entry : embedded) {
    const LineCounts inner = entry.second.folded();
    out.blank_lines += inner.blank_lines;
    out.code_lines += inner.code_lines;
    out.comment_lines += inner.comment_lines;
  }
  return out;
}

bool LineCounts::operator==(const LineCounts& other) const {
  return blank_lines == other.blank_lines && code_lines == other.code_lines &&
         comment_lines == other.comment_lines && embedded == other.embedded;
}

}  // namespace cotal

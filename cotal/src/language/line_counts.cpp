/*
 * Keeps a tree of line totals: own blank, code and comment lines, plus one entry per embedded
 * language, each holding the same kind of totals. Merging, lookup and comparison all rely on the
 * entries staying sorted by language without duplicates.
 */
#include "cotal/line_counts.h"

#include <algorithm>

namespace cotal {
namespace {

bool before(const EmbeddedCounts& entry, SourceLanguage language) {
  return entry.language < language;
}

}  // namespace

// Merges recursively, so the same language embedded under different parents stays in separate
// entries.
void LineCounts::add(const LineCounts& other) {
  blank_lines += other.blank_lines;
  code_lines += other.code_lines;
  comment_lines += other.comment_lines;
  for (const auto& [language, counts] : other.embedded) embedded_entry(language).add(counts);
}

// Inserts at the lower bound to keep the order. The returned reference lasts only until the next
// insertion into this list.
LineCounts& LineCounts::embedded_entry(SourceLanguage language) {
  auto it = std::lower_bound(embedded.begin(), embedded.end(), language, before);
  if (it == embedded.end() || it->language != language) {
    it = embedded.insert(it, {language, LineCounts{}});
  }
  return it->counts;
}

const LineCounts* LineCounts::find_embedded(SourceLanguage language) const {
  auto it = std::lower_bound(embedded.begin(), embedded.end(), language, before);
  if (it == embedded.end() || it->language != language) return nullptr;
  return &it->counts;
}

// Sums all depths: 10 code lines embedding 3, which embed 2, give 15. The result has no embedded
// entries.
LineCounts LineCounts::folded() const {
  LineCounts out;
  out.blank_lines = blank_lines;
  out.code_lines = code_lines;
  out.comment_lines = comment_lines;
  for (const auto& entry : embedded) {
    const LineCounts inner = entry.counts.folded();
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

/*
 * Turns per-language line counts into two summary fields. Each function takes the assembler by
 * value and returns it, untouched when its field is disabled or the counts are absent.
 */
#include "data/state/language_fields.h"

#include <algorithm>

namespace rg {
namespace {

uint64_t total_lines(const LanguageLines& lines) {
  uint64_t total = 0;
  for (const auto& [language, count] : lines) total += count;
  return total;
}

}  // namespace

InfoAssembler add_languages(InfoAssembler assembler, const std::optional<LanguageLines>& lines,
                            uint64_t number_of_languages) {
  if (assembler.is_disabled(InfoFieldKind::Languages) || !lines) return assembler;
  const double total = static_cast<double>(total_lines(*lines));
  LanguagesInfo info;
  // Clamped in 64 bits before narrowing, so a huge request cannot wrap: 6 asked of 4 languages
  // keeps 4.
  const size_t kept = static_cast<size_t>(std::min<uint64_t>(number_of_languages, lines->size()));
  info.languages_with_percentage.reserve(kept);
  for (size_t i = 0; i < kept; ++i) {
    // The list's own order decides which languages stay; nothing sorts here. Counts 60, 30, 10
    // with two kept give 60% and 30%.
    const auto& [language, count] = (*lines)[i];
    // Divided first, then scaled: 1 of 3 lines is 33.33333333333333, not ...336.
    info.languages_with_percentage.push_back(
        {language, static_cast<double>(count) / total * 100.0});
  }
  assembler.append(std::move(info));
  return assembler;
}

// A present but empty list still appends a count of 0.
InfoAssembler add_loc(InfoAssembler assembler, const std::optional<LanguageLines>& lines) {
  if (assembler.is_disabled(InfoFieldKind::LinesOfCode) || !lines) return assembler;
  assembler.append(LocInfo{total_lines(*lines)});
  return assembler;
}

}  // namespace rg

#include "data/language_stats.h"

#include <algorithm>
#include <unordered_map>

#include "cotal/cotal.h"
#include "cotal/count_all.h"
#include "util/fault.h"

namespace rg {
namespace {

using cotal::SourceLanguage;

// Inverts engine_language by trying each table entry in turn; the first match wins, and none means
// the table lacks the number.
std::optional<Language> from_engine_language(SourceLanguage engine) {
  for (Language language : values<Language>())
    if (engine_language(language) == static_cast<uint16_t>(engine)) return language;
  return std::nullopt;
}

// The lines that count: code everywhere, prose where Markdown holds it, and embedded code for
// the language of the file that embeds it. Blank lines never count.
uint64_t own_lines(SourceLanguage language, uint64_t code_lines, uint64_t comment_lines) {
  return code_lines + (language == SourceLanguage::Markdown ? comment_lines : 0);
}

// What a block of `language` embedded in a file adds to the file's language.
uint64_t embedded_lines(SourceLanguage language, const cotal::LineCounts& counts) {
  cotal::LineCounts folded = counts.folded();
  return own_lines(language, folded.code_lines, folded.comment_lines);
}

// The lines a file of `language` with these counts adds to its language.
uint64_t file_lines(SourceLanguage language, const cotal::LineCounts& counts) {
  uint64_t lines = own_lines(language, counts.code_lines, counts.comment_lines);
  for (const auto& [child, embedded] : counts.embedded) lines += embedded_lines(child, embedded);
  return lines;
}

uint64_t counted_lines(SourceLanguage language, const cotal::LanguageTally& tally) {
  uint64_t lines = own_lines(language, tally.code_lines, tally.comment_lines);
  for (const auto& [child, files] : tally.embedded_files) {
    for (const cotal::FileCount& file : files) {
      // A notebook files each cell's counts under the cell's language: a cell counts what the
      // same text counts as a file of that language (a Rust cell's doc comments included).
      lines += language == SourceLanguage::Jupyter ? file_lines(child, file.counts)
                                                   : embedded_lines(child, file.counts);
    }
  }
  return lines;
}

}  // namespace

std::optional<LanguageLines> collect_language_stats(LanguageStatsRequest request) {
  std::vector<SourceLanguage> chosen;
  for (Language language : values<Language>()) {
    if (std::find(request.kinds.begin(), request.kinds.end(), kind(language)) !=
        request.kinds.end())
      chosen.push_back(static_cast<SourceLanguage>(engine_language(language)));
  }
  cotal::CountOptions options;
  options.chosen_languages = std::move(chosen);
  options.count_hidden = request.include_hidden;

  cotal::LanguageTallies tallies = cotal::count_all_files({request.path}, request.excluded, options,
                                                          request.excludes_file, request.stop.get())
                                       .tallies;
  cotal::sum_tallies(tallies);

  std::unordered_map<Language, uint64_t> by_language;
  for (const auto& [engine, tally] : tallies) {
    uint64_t lines = counted_lines(engine, tally);
    if (lines == 0) continue;
    std::optional<Language> language = from_engine_language(engine);
    if (!language) fault("a counted engine language has no language of the table");
    by_language[*language] = lines;
  }
  if (by_language.empty()) return std::nullopt;
  LanguageLines result(by_language.begin(), by_language.end());
  std::stable_sort(result.begin(), result.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return result;
}

}  // namespace rg

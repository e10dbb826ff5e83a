// Counting a whole work tree: the walk, then every file of a chosen language counted on the
// process-wide worker pool, recorded per language.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cotal/cotal.h"

namespace cotal {

// One counted file: its path as walked and its counts (inside `embedded_files`: the counts of
// one embedded language of the file).
struct FileCount {
  std::string path;
  LineCounts counts;
};

struct LanguageTally {
  std::vector<FileCount> files;
  // Zero as recorded; the statistics job sets the totals over `files`.
  uint64_t blank_lines = 0;
  uint64_t code_lines = 0;
  uint64_t comment_lines = 0;
  std::map<SourceLanguage, std::vector<FileCount>> embedded_files;
  bool incomplete = false;  // a file of this language could not be opened or read
};

using LanguageTallies = std::map<SourceLanguage, LanguageTally>;

struct CountAllOutcome {
  LanguageTallies tallies;
};

// Walks `roots` (ignore files, hidden entries and `excludes` honoured) and counts every file of
// a chosen language. `global_excludes` is the user's Git excludes file as the caller resolved it
// (none: no such rules). Files that cannot be read mark their tally incomplete. Once `stop` is
// set (from another thread) no further folder is walked and no further file counted, so the
// call ends after the files being counted then; what it returns is for nobody to read.
CountAllOutcome count_all_files(const std::vector<std::string>& roots,
                                const std::vector<std::string>& excludes,
                                const CountOptions& options,
                                const std::optional<std::string>& global_excludes = std::nullopt,
                                const std::atomic<bool>* stop = nullptr);

// Sets every tally's blank, code and comment totals to the sums over its files' own counts
// (embedded counts are not added), one tally per work item on the process-wide worker pool.
void sum_tallies(LanguageTallies& tallies);

}  // namespace cotal

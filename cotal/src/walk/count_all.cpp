#include "cotal/count_all.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_for_each.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <mutex>

#include "walk/walker.h"

namespace cotal {
namespace {

// The embedded entries copy the path first, because the last line moves it away. The caller must
// hold the lock on the tallies.
void record(LanguageTallies& tallies, SourceLanguage language, std::string path,
            LineCounts counts) {
  LanguageTally& tally = tallies[language];
  for (const auto& [embedded_language, embedded_counts] : counts.embedded)
    tally.embedded_files[embedded_language].push_back(FileCount{path, embedded_counts});
  tally.files.push_back(FileCount{std::move(path), std::move(counts)});
}

// An arena of the worker pool with as many threads as `items` pieces of work can use, `per_thread`
// each, the calling thread included. The pool starts every thread an arena asks for at its first
// task and keeps them spinning a while after: a three-file tree on the full pool started 14.
tbb::task_arena arena_for(size_t items, size_t per_thread) {
  const auto all = static_cast<size_t>(tbb::this_task_arena::max_concurrency());
  return tbb::task_arena(static_cast<int>(std::clamp<size_t>(items / per_thread, 1, all)));
}

// Phase 2 on the arena: detect, read and count each file; only recording takes the lock. Once
// `stop` is set no further file is begun.
void count_entries(std::vector<std::string>& entries, const CountOptions& options,
                   const std::atomic<bool>* stop, CountAllOutcome& outcome) {
  std::mutex tallies_mutex;
  tbb::parallel_for(size_t{0}, entries.size(), [&](size_t index) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
    std::string& path = entries[index];
    std::optional<SourceLanguage> language = for_path(path);
    if (!language) return;
    if (options.chosen_languages &&
        std::find(options.chosen_languages->begin(), options.chosen_languages->end(), *language) ==
            options.chosen_languages->end())
      return;
    // Isolated: a worker waiting inside a count never starts another file of this loop.
    std::optional<LineCounts> counts;
    tbb::this_task_arena::isolate([&] { counts = count_file(path, *language, options); });
    if (!counts) {
      std::lock_guard lock(tallies_mutex);
      outcome.tallies[*language].incomplete = true;
      return;
    }
    std::lock_guard lock(tallies_mutex);
    record(outcome.tallies, *language, std::move(path), std::move(*counts));
  });
}

// Files per thread: detecting and counting a small file takes some tens of microseconds, about
// what starting a thread does.
constexpr size_t kFilesPerThread = 8;

}  // namespace

CountAllOutcome count_all_files(const std::vector<std::string>& roots,
                                const std::vector<std::string>& excludes,
                                const CountOptions& options,
                                const std::optional<std::string>& global_excludes,
                                const std::atomic<bool>* stop) {
  // Phase 1: the whole walk, on its own threads.
  std::vector<std::string> entries;
  for (const std::string& root : roots) {
    walk::WalkOptions walk_options;
    walk_options.root = root;
    walk_options.excludes = excludes;
    walk_options.include_hidden = options.count_hidden.value_or(false);
    walk_options.threads = walk::default_walk_threads();
    walk_options.global_excludes = global_excludes;
    walk_options.stop = stop;
    auto found = walk::walk_files(walk_options);
    entries.insert(entries.end(), std::make_move_iterator(found.files.begin()),
                   std::make_move_iterator(found.files.end()));
  }

  // Phase 2: on the worker pool.
  CountAllOutcome outcome;
  tbb::task_arena arena = arena_for(entries.size(), kFilesPerThread);
  arena.execute([&] { count_entries(entries, options, stop, outcome); });
  return outcome;
}

void sum_tallies(LanguageTallies& tallies) {
  std::vector<LanguageTally*> items;
  items.reserve(tallies.size());
  for (auto& [language, tally] : tallies) items.push_back(&tally);
  size_t files = 0;
  for (const LanguageTally* tally : items) files += tally->files.size();
  // A sum is a few additions a file: a thread is worth it for thousands.
  tbb::task_arena arena = arena_for(files, 4096);
  arena.execute([&] {
    tbb::parallel_for_each(items.begin(), items.end(), [](LanguageTally* tally) {
      for (const FileCount& file : tally->files) {
        tally->blank_lines += file.counts.blank_lines;
        tally->code_lines += file.counts.code_lines;
        tally->comment_lines += file.counts.comment_lines;
      }
    });
  });
}

}  // namespace cotal

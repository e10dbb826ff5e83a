#include "walk/count_all.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "walk/decode_text.h"
#include "walk/walker.h"

namespace cotal {
namespace {

// Reads a whole regular file into `buffer`; false when it cannot be opened or read. Opened with
// O_NONBLOCK and checked after opening, so nothing put in a file's place can block the count.
bool read_whole_file(const std::string& path, std::string& buffer) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  buffer.resize(static_cast<size_t>(st.st_size) + 1);
  size_t filled = 0;
  bool ok = true;
  while (true) {
    if (filled == buffer.size()) buffer.resize(buffer.size() * 2 + 4096);  // it grew meanwhile
    ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  ::close(fd);
  buffer.resize(filled);
  return ok;
}

void record(LanguageTallies& tallies, SourceLanguage language, std::string path,
            LineCounts counts) {
  LanguageTally& tally = tallies[language];
  for (const auto& [embedded_language, embedded_counts] : counts.embedded)
    tally.embedded_files[embedded_language].push_back(FileCount{path, embedded_counts});
  tally.files.push_back(FileCount{std::move(path), std::move(counts)});
}

}  // namespace

CountAllOutcome count_all_files(const std::vector<std::string>& roots,
                                const std::vector<std::string>& excludes,
                                const CountOptions& options) {
  // Phase 1: the whole walk, on its own threads.
  std::vector<std::string> entries;
  for (const std::string& root : roots) {
    walk::WalkOptions walk_options;
    walk_options.root = root;
    walk_options.excludes = excludes;
    walk_options.include_hidden = options.count_hidden.value_or(false);
    walk_options.threads = walk::default_walk_threads();
    auto found = walk::walk_files(walk_options);
    entries.insert(entries.end(), std::make_move_iterator(found.files.begin()),
                   std::make_move_iterator(found.files.end()));
  }

  // Phase 2: detect, read and count on the worker pool; only recording takes the lock.
  CountAllOutcome outcome;
  std::mutex tallies_mutex;
  tbb::parallel_for(size_t{0}, entries.size(), [&](size_t index) {
    std::string& path = entries[index];
    std::optional<SourceLanguage> language = for_path(path);
    if (!language) return;
    if (options.chosen_languages &&
        std::find(options.chosen_languages->begin(), options.chosen_languages->end(), *language) ==
            options.chosen_languages->end())
      return;
    // One buffer per worker thread: safe because every count runs isolated, so a worker
    // waiting inside it never starts another file of this loop on the same thread.
    thread_local std::string raw, transcoded;
    if (!read_whole_file(path, raw)) {
      std::lock_guard lock(tallies_mutex);
      outcome.tallies[*language].incomplete = true;
      return;
    }
    LineCounts counts;
    tbb::this_task_arena::isolate([&] {
      std::string_view text = decode_text(raw, transcoded);
      if (*language == SourceLanguage::Jupyter) {
        counts = count_notebook(text, options).value_or(LineCounts{});
      } else {
        counts = count_text(*language, text, options);
      }
    });
    std::lock_guard lock(tallies_mutex);
    record(outcome.tallies, *language, std::move(path), std::move(counts));
  });
  return outcome;
}

}  // namespace cotal

// Times the line counter alone over a folder of source files: every file is detected and read
// into memory first, then counted once on one thread and once on all of them.
//
// Usage: cotal_count_bench FOLDER

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for_each.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cotal/cotal.h"

namespace {

// Loads the regular files that have a detected language and can be opened into memory, so disk
// reads stay out of the timings, then passes the same texts to the counter in three rounds. The
// first two rounds run under a one-thread cap, the first of them a discarded warm-up, and the
// third runs on the default worker pool. The parallel tasks of a round share one atomic line
// total, from which the speeds are derived together with the byte sum and the elapsed seconds.
struct Source {
  cotal::SourceLanguage language;
  std::string text;
};

// Folds first, so that lines filed under embedded languages are part of the total; the three own
// counts leave them out.
std::uint64_t all_lines(const cotal::LineCounts& c) {
  const cotal::LineCounts f = c.folded();
  return f.blank_lines + f.code_lines + f.comment_lines;
}

double count_all(const std::vector<Source>& sources, std::uint64_t& lines) {
  std::atomic<std::uint64_t> total{0};
  const auto start = std::chrono::steady_clock::now();
  tbb::parallel_for_each(sources.begin(), sources.end(), [&](const Source& s) {
    const cotal::LineCounts counts = cotal::count_text(s.language, s.text, {});
    total += all_lines(counts);
  });
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  lines = total;
  return took.count();
}

void report(const char* label, int threads, double seconds, std::uint64_t bytes,
            std::uint64_t lines) {
  // Megabytes are decimal here: 200,000,000 bytes in 2 s on 4 threads print as 100 MB/s, and as 25
  // MB/s per core.
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf(
      "%-10s threads %2d  %7.3f s  %9.1f MB/s  %12.0f lines/s  per core: %7.1f MB/s  "
      "%11.0f lines/s\n",
      label, threads, seconds, mb / seconds, static_cast<double>(lines) / seconds,
      mb / seconds / threads, static_cast<double>(lines) / seconds / threads);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<Source> sources;
  std::uint64_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    const auto language = cotal::for_path(entry.path());
    if (!language) continue;
    std::FILE* f = std::fopen(entry.path().c_str(), "rb");
    if (f == nullptr) continue;
    std::string text;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
      text.append(buffer, got);
    }
    std::fclose(f);
    bytes += text.size();
    sources.push_back({*language, std::move(text)});
  }
  std::printf("%zu files, %.1f MB\n", sources.size(), static_cast<double>(bytes) / 1e6);

  std::uint64_t lines = 0;
  {
    // The cap ends with this block, which lets the last round use every worker.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    count_all(sources, lines);  // warm-up: the rules and the page-in of the texts
    const double seconds = count_all(sources, lines);
    std::printf("%llu lines\n", static_cast<unsigned long long>(lines));
    report("1 thread", 1, seconds, bytes, lines);
  }
  const int threads = tbb::info::default_concurrency();
  const double seconds = count_all(sources, lines);
  report("all", threads, seconds, bytes, lines);
  return 0;
}

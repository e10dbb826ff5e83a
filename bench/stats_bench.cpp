// Times the language statistics job alone on a work tree: bench/stats calls it beside the whole
// program, cloc and a plain parallel read of every file.
#include <chrono>
#include <cstdio>

#include "data/language_stats.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stats_bench WORK_TREE\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  auto lines = rg::collect_language_stats(rg::LanguageStatsRequest{
      argv[1], {}, {rg::LanguageKind::Programming, rg::LanguageKind::Markup}, false, {}});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  uint64_t total = 0;
  if (lines)
    for (const auto& [language, n] : *lines) total += n;
  std::printf("%.3f s, %llu lines, %zu languages\n", seconds,
              static_cast<unsigned long long>(total), lines ? lines->size() : 0);
  return 0;
}

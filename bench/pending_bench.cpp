// Times the Pending field's computation alone, from the open repository to the counts, for
// bench/pending to set beside `git status --porcelain`: `pending_bench REPO [RUNS]` prints the
// best of RUNS (default 5) in seconds and the counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "data/history/repository.h"
#include "data/state/pending.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pending_bench REPO [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!rg::git::init_library().ok()) return 1;
  rg::Result<rg::git::OpenedRepository> opened = rg::git::open_repository(argv[1]);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.error().message().c_str());
    return 1;
  }
  double best = 0;
  rg::PendingInfo counts;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    rg::Result<rg::PendingInfo> pending = rg::git::count_pending(opened->repo.get(), std::nullopt);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!pending.ok()) {
      std::fprintf(stderr, "%s\n", pending.error().message().c_str());
      return 1;
    }
    counts = *pending;
    best = i == 0 ? elapsed : std::min(best, elapsed);
  }
  std::printf("%.4f %llu %llu %llu\n", best, static_cast<unsigned long long>(counts.added),
              static_cast<unsigned long long>(counts.deleted),
              static_cast<unsigned long long>(counts.modified));
  return 0;
}

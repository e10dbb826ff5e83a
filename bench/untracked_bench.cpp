// Times the untracked walk of one work tree, for bench/untracked:
// `untracked_bench WORK_TREE TRACKED_LIST normal|all THREADS`, TRACKED_LIST being the output of
// `git ls-files -z --sparse`; THREADS 0 leaves the worker pool at its default size.
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/state/untracked.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: untracked_bench WORK_TREE TRACKED_LIST normal|all THREADS\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The names are views into `listed`, which must therefore stay alive and unchanged until the
  // last run is over.
  std::vector<std::string_view> tracked;
  // Each name ends at its NUL: "a\0b\0" gives "a" at 0 and "b" at 2, then start reaches 4, the
  // size, so no empty name follows. A last name without a NUL runs to the end of the text.
  for (size_t start = 0; start < listed.size();) {
    size_t end = listed.find('\0', start);
    if (end == std::string::npos) end = listed.size();
    tracked.push_back(std::string_view(listed).substr(start, end - start));
    start = end + 1;
  }
  const size_t threads = std::stoul(argv[4]);
  // The cap on parallelism holds only while this object lives, so it is declared outside the `if`
  // to span every run; null means no cap.
  std::unique_ptr<tbb::global_control> limit;
  if (threads > 0)
    limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                  threads);

  rg::git::UntrackedRequest request;
  request.work_tree = argv[1];
  request.tracked = tracked;
  request.info_exclude = std::string(argv[1]) + "/.git/info/exclude";
  // Any word other than "all" selects Collapsed, not just "normal".
  request.mode = std::string_view(argv[3]) == "all" ? rg::git::UntrackedMode::EveryFile
                                                    : rg::git::UntrackedMode::Collapsed;
  double best = 1e9;
  uint64_t count = 0;
  // The fastest of five runs is kept, which discounts runs slowed by cold file caches; `count` is
  // the last run's.
  for (int run = 0; run < 5; ++run) {
    auto start = std::chrono::steady_clock::now();
    count = rg::git::count_untracked(request);
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("%.4f s, %llu untracked\n", best, static_cast<unsigned long long>(count));
  return 0;
}

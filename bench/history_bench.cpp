// Runs the history collection of one repository the way a run of the program does, for
// bench/history to time: `history_bench REPO walk` (or walk-only) or `history_bench REPO churn
// POOL_SIZE`.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/history/history.h"
#include "data/history/mailmap.h"
#include "data/history/repository.h"
#include "model/run_options.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: history_bench REPO walk | history_bench REPO churn POOL\n");
    return 2;
  }
  rg::InfoOptions options;
  options.input = argv[1];
  std::string mode = argv[2];
  if (mode == "churn" && argc > 3) options.churn_pool_size = std::strtoull(argv[3], nullptr, 10);

  rg::Result<rg::git::OpenedRepository> opened = rg::git::open_repository(options.input);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.error().message().c_str());
    return 1;
  }
  rg::Result<rg::git::CommitSummary> summary = rg::Error("");
  if (mode == "walk-only") {  // the walk without a churn worker, to see what each part costs
    rg::git::Mailmap mailmap = rg::git::Mailmap::load(opened->repo.get());
    rg::Result<rg::git::HistoryWalk> walk =
        rg::git::HistoryWalk::start(opened->repo.get(), mailmap);
    if (!walk.ok()) return 1;
    auto [sender, receiver] = rg::git::make_commit_channel();
    summary = rg::git::walk_commits(std::move(*walk), {}, sender);
  } else {
    summary = rg::git::collect_history(opened->repo.get(), options);
  }
  if (!summary.ok()) {
    for (const std::string& line : summary.error().chain())
      std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  }
  std::printf("commits %llu authors %llu churned %llu paths %zu\n",
              static_cast<unsigned long long>(summary->total_number_of_commits),
              static_cast<unsigned long long>(summary->total_number_of_authors),
              static_cast<unsigned long long>(summary->churn_pool_size),
              summary->file_changes.size());
  return 0;
}

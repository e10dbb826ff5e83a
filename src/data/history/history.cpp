/*
 * Runs the commit walk on the calling thread while a churn worker takes commits from a channel on
 * another, then merges both results into one summary. The two share the channel and a progress
 * object, and the walk's total is published before the join. Any failure comes back under one
 * common context.
 */
#include "data/history/history.h"

#include "data/history/churn.h"
#include "data/history/mailmap.h"
#include "data/history/repository.h"
#include "model/run_options.h"

namespace rg::git {
namespace {

constexpr const char* kTraverseContext = "Failed to traverse Git commit history";

Result<CommitSummary> run(git_repository* repo, const InfoOptions& options) {
  RG_TRY_STATUS(init_library());
  Mailmap mailmap = Mailmap::load(repo);
  RG_TRY(HistoryWalk walk, HistoryWalk::start(repo, mailmap));

  auto [sender, receiver] = make_commit_channel();
  auto progress = std::make_shared<WalkProgress>();
  // The worker owns this separate handle, so the two threads don't work through one
  // git_repository.
  RG_TRY(Ptr<git_repository> worker_repo, clone_handle(repo));
  RG_TRY(ChurnThread churn,
         ChurnThread::start(ChurnWorker{std::move(worker_repo), std::move(receiver),
                                        options.churn_pool_size, progress, walk.packs()}));

  WalkOptions walk_options;
  walk_options.no_merges = options.no_merges;
  // Borrowed from the options, which must outlive the walk; null when no pattern is set.
  walk_options.ignore_author = options.ignore_author ? &*options.ignore_author : nullptr;
  // On failure `churn` stops the worker at its next commit and waits for that, and `sender`
  // closes the channel as it goes out of scope.
  RG_TRY(CommitSummary summary, walk_commits(std::move(walk), walk_options, sender));
  finish_walk(std::move(sender), *progress, summary.total_number_of_commits);

  RG_TRY(ChurnResult churned, churn.join());
  summary.file_changes = std::move(churned.file_changes);
  summary.churn_pool_size = churned.commits_processed;
  return summary;
}

}  // namespace

Result<CommitSummary> collect_history(git_repository* repo, const InfoOptions& options) {
  return run(repo, options).context(kTraverseContext);
}

}  // namespace rg::git

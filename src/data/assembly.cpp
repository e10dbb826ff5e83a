#include "data/assembly.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>

#include "data/history/history.h"
#include "data/history/history_fields.h"
#include "data/history/repository.h"
#include "data/info_assembler.h"
#include "data/language_stats.h"
#include "data/license.h"
#include "data/manifest/manifest_scan.h"
#include "data/objects/config_snapshot.h"
#include "data/state/excludes_file.h"
#include "data/state/head.h"
#include "data/state/language_fields.h"
#include "data/state/manifest_fields.h"
#include "data/state/pending.h"
#include "data/state/remote.h"
#include "data/state/size.h"
#include "data/state/tags.h"
#include "model/run_options.h"
#include "platform/environment.h"
#include "util/file_read.h"
#include "util/worker_thread.h"

namespace rg {
namespace {

// The statistics thread. Dropped unjoined (an error path), it tells the job to stop, which ends
// after the files it is counting then, and waits for that: no job reads the work tree on into
// the process's exit.
class StatsThread {
 public:
  using Job = std::function<std::optional<LanguageLines>(LanguageStatsRequest)>;

  static Result<StatsThread> start(Job job, LanguageStatsRequest request) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    request.stop = stop;
    Result<WorkerThread<std::optional<LanguageLines>>> thread =
        WorkerThread<std::optional<LanguageLines>>::start(
            [job = std::move(job), request = std::move(request)]() mutable {
              return job(std::move(request));
            });
    if (!thread.ok()) return Error("Failed to start the language statistics thread");
    return StatsThread(std::move(thread).value(), std::move(stop));
  }

  // Waits for the job. A job that did not complete is the error "BUG: panic in language
  // statistics thread", with no cause.
  Result<std::optional<LanguageLines>> join() {
    stop_.reset();
    std::optional<std::optional<LanguageLines>> lines = thread_.join();
    if (!lines) return Error("BUG: panic in language statistics thread");
    return std::move(*lines);
  }

  StatsThread(StatsThread&&) noexcept = default;
  StatsThread& operator=(StatsThread&&) = delete;
  // The thread's own destructor then waits for the job.
  ~StatsThread() {
    if (stop_) stop_->store(true, std::memory_order_relaxed);
  }

 private:
  StatsThread(WorkerThread<std::optional<LanguageLines>> thread,
              std::shared_ptr<std::atomic<bool>> stop)
      : thread_(std::move(thread)), stop_(std::move(stop)) {}
  WorkerThread<std::optional<LanguageLines>> thread_;
  std::shared_ptr<std::atomic<bool>> stop_;  // reset by join(); null once moved from
};

// The fields computed ahead of their adders; absent when disabled (a disabled field does no work).
struct EarlyFields {
  std::optional<Result<PendingInfo>> pending;
  std::optional<SizeInfo> size;
};

bool is_disabled(const InfoOptions& options, InfoFieldKind kind) {
  return std::find(options.disabled_fields.begin(), options.disabled_fields.end(), kind) !=
         options.disabled_fields.end();
}

// Every manifest of the top directory in listing order; the first one serves the run.
Result<std::optional<PackageManifest>> first_manifest(const std::filesystem::path& work_dir) {
  RG_TRY(DirectoryListing listing, list_directory_sorted(work_dir));
  std::optional<PackageManifest> first;
  while (std::optional<PackageManifest> manifest = next_manifest(listing)) {
    if (!first) first = std::move(manifest);
  }
  return first;
}

// A non-empty `shallow` file in the common directory, which the walk's grafts come from. The
// library looks in the work tree's own Git directory instead, so a linked work tree of a shallow
// clone would pass for a full history.
Result<bool> is_shallow(git_repository* repo) {
  const std::filesystem::path path =
      std::filesystem::path(git_repository_commondir(repo)) / "shallow";
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return os_error(errno).context(fmt::format("failed to stat '{}'", path.native()));
  }
  return st.st_size != 0;
}

}  // namespace

AssemblyServices default_services(const Environment& env) {
  return AssemblyServices{collect_language_stats,
                          [&env](const char* name) { return env.get(name); }};
}

Result<Info> assemble_info(const InfoOptions& options, const AssemblyServices& services) {
  // The licence corpus's load is the longest step of a run on a small repository; begun first
  // and waited for last, it overlaps the whole assembly (on a one-commit repository the run took
  // 59 ms with the field against 28 ms without it, 31 ms of which were the load).
  const bool license_enabled = !is_disabled(options, InfoFieldKind::License);
  CorpusLoad corpus;
  if (license_enabled) corpus = CorpusLoad::start();

  RG_TRY(git::OpenedRepository opened, git::open_repository(options.input));
  git_repository* repo = opened.repo.get();

  // One resolution of the user's excludes file serves every walk of the work tree.
  RG_TRY(git::ConfigSnapshot config, git::ConfigSnapshot::of(repo));
  const std::optional<std::string> excludes_file =
      git::resolve_excludes_file(config, services.environment, opened.work_dir);

  LanguageStatsRequest request{opened.work_dir.string(), options.exclude, options.language_types,
                               options.include_hidden, excludes_file};
  RG_TRY(StatsThread stats, StatsThread::start(services.language_stats, std::move(request)));

  // Mailmap, walk and churn worker; the worker is joined inside before this returns.
  RG_TRY(git::CommitSummary history, git::collect_history(repo, options));
  RG_TRY(std::optional<PackageManifest> manifest, first_manifest(opened.work_dir));
  RG_TRY(std::string url, git::find_repository_url(repo, options.hide_token, options.http_url));

  // Fields that read the index or the work tree but not the statistics are computed while the
  // statistics thread still counts, so their work overlaps the count. Their results (failures
  // included) are kept and appended in field order below, so the run's outcome and its first
  // error are those of computing them there. Both read the index: it is read once, and not at
  // all when both are disabled.
  EarlyFields early;
  const bool pending_enabled = !is_disabled(options, InfoFieldKind::Pending);
  const bool size_enabled = !is_disabled(options, InfoFieldKind::Size);
  if (pending_enabled || size_enabled) {
    git::IndexRead index = git::read_repository_index(repo);
    if (size_enabled) early.size = index_size(index, repo);
    if (pending_enabled) early.pending = git::count_pending(repo, excludes_file, std::move(index));
  }

  RG_TRY(std::optional<LanguageLines> language_lines, stats.join());
  std::optional<Language> dominant_language;
  if (language_lines) dominant_language = language_lines->front().first;

  // Found even when its two fields are disabled.
  RG_TRY(std::optional<git::LatestTag> latest_tag, git::find_latest_tag(repo));

  std::optional<Title> title;
  if (!options.no_title) title = build_title(repo, services.environment);
  InfoAssembler assembler(options.disabled_fields, options.no_title, std::move(title));

  RG_TRY(assembler, add_project(std::move(assembler), url, manifest, repo));
  assembler = add_description(std::move(assembler), manifest);
  RG_TRY(assembler, add_head(std::move(assembler), repo));
  if (early.pending) {
    RG_TRY(PendingInfo pending, std::move(*early.pending));
    assembler.append(pending);
  }
  assembler = add_version(std::move(assembler), latest_tag, manifest);
  RG_TRY(assembler, add_unreleased(std::move(assembler), repo, latest_tag, history));
  assembler = add_created(std::move(assembler), history.first_commit_time);
  assembler = add_languages(std::move(assembler), language_lines, options.number_of_languages);
  assembler = add_dependencies(std::move(assembler), manifest);
  assembler =
      add_authors(std::move(assembler), history.author_counts, history.total_number_of_authors,
                  options.number_of_authors, options.email);
  assembler = add_last_change(std::move(assembler), history.last_change_time);
  assembler = add_activity(std::move(assembler), history.commit_times, options.activity_months);
  assembler = add_contributors(std::move(assembler), history.total_number_of_authors,
                               options.number_of_authors);
  assembler = add_url(std::move(assembler), url);
  // The shallow check runs whether or not the commits field is enabled.
  RG_TRY(bool shallow, is_shallow(repo));
  assembler = add_commits(std::move(assembler), history.total_number_of_commits, shallow);
  assembler = add_churn(std::move(assembler), history.file_changes, history.churn_pool_size,
                        options.number_of_file_churns);
  assembler = add_loc(std::move(assembler), language_lines);
  if (early.size) assembler.append(*early.size);
  // The last field, so computing it here gives the run the outcome and the first error it had
  // when computed with the early fields.
  if (license_enabled) {
    RG_TRY(LicenseInfo license, identify_license(opened.work_dir, manifest, std::move(corpus)));
    assembler.append(std::move(license));
  }

  return std::move(assembler).finish(dominant_language);
}

}  // namespace rg

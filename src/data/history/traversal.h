// The commit history walk from HEAD: who made the counted commits, when, and how many.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/history/churn.h"
#include "data/objects/git_lib.h"
#include "util/result.h"

namespace rg {
class UserRegex;
}

namespace rg::git {

class Mailmap;
class PackFiles;

// One person as counted: name and e-mail bytes after the mailmap (not necessarily UTF-8).
struct AuthorIdentity {
  std::string name;
  std::string email;
  friend bool operator==(const AuthorIdentity&, const AuthorIdentity&) = default;
};

struct AuthorIdentityHash {
  size_t operator()(const AuthorIdentity& a) const noexcept;
};

using AuthorCounts = std::unordered_map<AuthorIdentity, uint64_t, AuthorIdentityHash>;

// The commits the walk reached (counted or skipped) and their parents, after shallow grafts: a
// shallow boundary commit has none. Served by the walk's own records of the commits, so that a
// later count over the same history reads no commit again.
class ParentMap {
 public:
  ParentMap();  // no commit walked
  ParentMap(ParentMap&&) noexcept;
  ParentMap& operator=(ParentMap&&) noexcept;
  ~ParentMap();

  // False for a commit the walk never reached; else its parents are in `out`.
  bool parents_of(const ObjectId& commit, std::vector<ObjectId>& out) const;
  // The parents of a commit the walk decoded but never reached; false when it has no record of
  // it (the walk decodes little beyond what HEAD reaches).
  bool recorded_parents_of(const ObjectId& commit, std::vector<ObjectId>& out) const;
  size_t size() const { return reached_; }

  struct Sources;

 private:
  friend class HistoryWalk;
  ParentMap(std::unique_ptr<Sources> sources, size_t reached);
  std::unique_ptr<Sources> sources_;  // null: nothing walked
  size_t reached_ = 0;
};

// What the walk gathers; file_changes and churn_pool_size come from the churn worker.
struct CommitSummary {
  std::vector<int64_t> commit_times;  // committer time of every counted commit, newest first
  AuthorCounts author_counts;
  uint64_t total_number_of_authors = 0;  // keys of author_counts
  uint64_t total_number_of_commits = 0;  // counted commits == ids sent to the churn worker
  FileChanges file_changes;
  uint64_t churn_pool_size = 0;   // commits the churn worker processed
  int64_t last_change_time = 0;   // first counted commit of the walk; 0 when none counted
  int64_t first_commit_time = 0;  // last counted commit of the walk; 0 when none counted
  ParentMap parents;              // every walked commit's parents
  ObjectId head;                  // the commit the walk started from
};

struct WalkOptions {
  bool no_merges = false;
  const UserRegex* ignore_author = nullptr;  // borrowed; null: nobody is ignored
};

// A streaming walk over the commits reachable from HEAD, newest committer time first (ties in
// the order the commits were reached), every parent followed, honouring `<commondir>/shallow`.
// The commits HEAD reaches are decoded ahead on the worker pool, found through the commit graph
// (unless `core.commitGraph` is false) where it lists them; the parents followed are always the
// objects' own.
class HistoryWalk {
 public:
  // Peels HEAD to its commit and decodes the commits ahead, resolving their people through
  // `mailmap`, which must outlive the walk. Fails (library's or our own message) for an unborn
  // branch or a HEAD that does not lead to a commit.
  static Result<HistoryWalk> start(git_repository* repo, const Mailmap& mailmap);

  struct Step {
    ObjectId id;
    std::span<const ObjectId> parents;  // valid until the next call
    int64_t commit_time = 0;
    bool has_author = false;  // false: the commit has no decodable author line
    // The author, then the co-authors, as indices for identity(); valid while the walk lives.
    std::span<const uint32_t> identities;
  };
  // The next commit, nullopt at the end, or an error (a missing or undecodable commit:
  // "An object with id {} could not be found", "object parsing failed").
  Result<std::optional<Step>> next();

  // Equal identities have equal indices.
  const AuthorIdentity& identity(uint32_t index) const;
  size_t identity_count() const;

  const ObjectId& head() const { return head_; }
  // The packs the walk reads, for other readers of the same run to share.
  std::shared_ptr<const PackFiles> packs() const;
  // The parents of every commit reached so far; the walk is spent afterwards.
  ParentMap take_parents() &&;

  HistoryWalk(HistoryWalk&&) noexcept;
  HistoryWalk& operator=(HistoryWalk&&) noexcept;
  ~HistoryWalk();

 private:
  struct State;
  explicit HistoryWalk(std::unique_ptr<State> state, ObjectId head);
  std::unique_ptr<State> state_;
  ObjectId head_;
};

// Counts every commit of `walk` per the walk rules (merges with no_merges, and commits whose
// identities all match ignore_author, are skipped) and sends each counted commit's id on
// `sender`. Fails on a walk error, a failed send ("sending on a closed channel") or a failed
// ignore_author match; the caller puts "Failed to traverse Git commit history" above it.
// Does not publish the end of the walk (see finish_walk in churn.h).
Result<CommitSummary> walk_commits(HistoryWalk walk, const WalkOptions& options,
                                   CommitSender& sender);

}  // namespace rg::git

#include "data/state/tags.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "data/history/commit_header.h"
#include "data/history/peel.h"
#include "data/history/traversal.h"
#include "data/objects/object_reader.h"
#include "data/state/reference_name.h"
#include "util/file_read.h"
#include "util/utf8.h"

namespace rg::git {
namespace {

// A set of ids with open addressing: a count over a long history inserts every commit once,
// and a node-based set spent most of that time allocating (122 ms for 100k commits).
class IdSet {
 public:
  explicit IdSet(size_t expected) {
    size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.resize(capacity);
    used_.resize(capacity, false);
  }

  // False when `id` was there already.
  bool insert(const ObjectId& id) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    size_t i = find_slot(id);
    if (used_[i]) return false;
    used_[i] = true;
    slots_[i] = id;
    ++size_;
    return true;
  }
  bool contains(const ObjectId& id) const { return used_[find_slot(id)]; }
  size_t size() const { return size_; }

 private:
  size_t find_slot(const ObjectId& id) const {
    const size_t mask = slots_.size() - 1;
    size_t i = ObjectIdHash{}(id)&mask;
    while (used_[i] && !(slots_[i] == id)) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<ObjectId> old_slots = std::move(slots_);
    std::vector<bool> old_used = std::move(used_);
    slots_.assign(old_slots.size() * 2, ObjectId{});
    used_.assign(old_slots.size() * 2, false);
    for (size_t i = 0; i < old_slots.size(); ++i) {
      if (!old_used[i]) continue;
      size_t slot = find_slot(old_slots[i]);
      used_[slot] = true;
      slots_[slot] = old_slots[i];
    }
  }

  std::vector<ObjectId> slots_;
  std::vector<bool> used_;
  size_t size_ = 0;
};

Result<std::vector<std::string>> tag_names(git_repository* repo) {
  git_reference_iterator* raw = nullptr;
  RG_TRY_STATUS(check(git_reference_iterator_glob_new(&raw, repo, "refs/tags/*")));
  Ptr<git_reference_iterator> it(raw);
  std::vector<std::string> names;
  const char* name = nullptr;
  for (;;) {
    int rc = git_reference_next_name(&name, it.get());
    if (rc == GIT_ITEROVER) break;
    RG_TRY_STATUS(check(rc));
    names.emplace_back(name);
  }
  // Loose references come before packed ones in the library's order; by name the choice
  // between equally dated tags does not depend on how the references are stored.
  std::sort(names.begin(), names.end());
  return names;
}

bool parse_hex_id(std::string_view hex, ObjectId& out) {
  git_oid oid;
  if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&oid, hex.data(), hex.size()) < 0) {
    git_error_clear();
    return false;
  }
  out = ObjectId::from(oid);
  return true;
}

// Parents of commits the walk did not reach, read from the object database.
class ParentReader {
 public:
  ParentReader(git_repository* repo, const ParentMap& walked) : repo_(repo), walked_(walked) {}

  // The parents of `id`; true when they came from the walk. A commit the walk decoded without
  // reaching it (on another branch) is not read again either.
  Result<bool> parents(const ObjectId& id, std::vector<ObjectId>& out) {
    out.clear();
    if (walked_.parents_of(id, out)) return true;
    if (walked_.recorded_parents_of(id, out)) return false;
    load_grafts();
    if (grafts_.count(id) != 0) return false;  // a shallow boundary: its parents are absent
    // Read with our own reader first: the library follows a loop of deltas without end.
    if (!objects_) objects_.emplace(repo_, false);  // each commit is read once
    Result<std::optional<RawObject>> object = objects_->read(id);
    if (object.ok() && !*object && objects_->endless_chain()) return object_not_found(id);
    git_commit* raw = nullptr;
    git_oid oid = id.oid();
    int rc = git_commit_lookup(&raw, repo_, &oid);
    if (rc == GIT_ENOTFOUND) {
      git_error_clear();
      return object_not_found(id);
    }
    RG_TRY_STATUS(check(rc));
    Ptr<git_commit> commit(raw);
    const unsigned count = git_commit_parentcount(commit.get());
    for (unsigned i = 0; i < count; ++i)
      out.push_back(ObjectId::from(*git_commit_parent_id(commit.get(), i)));
    return false;
  }

 private:
  void load_grafts() {
    if (grafts_loaded_) return;
    grafts_loaded_ = true;
    const char* common = git_repository_commondir(repo_);
    if (common == nullptr) return;
    auto text = read_regular_file(std::filesystem::path(common) / "shallow");
    if (!text.ok()) return;  // not shallow
    std::string_view rest = *text;
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      ObjectId id;
      if (parse_hex_id(line, id)) grafts_.insert(id);
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }

  git_repository* repo_;
  const ParentMap& walked_;
  std::optional<ObjectReader> objects_;  // made at the first commit the walk did not decode
  std::unordered_set<ObjectId, ObjectIdHash> grafts_;
  bool grafts_loaded_ = false;
};

// Visits every commit reachable from `tip` once, `tip` included: visit(id, walked) says
// whether the walk knew the commit and whether to go on to its parents. Returns the ids seen.
template <class Visit>
Result<IdSet> traverse(ParentReader& reader, const ObjectId& tip, size_t expected, Visit visit) {
  IdSet seen(expected);
  seen.insert(tip);
  std::vector<ObjectId> pending{tip};
  std::vector<ObjectId> parents;
  while (!pending.empty()) {
    ObjectId id = pending.back();
    pending.pop_back();
    RG_TRY(bool walked, reader.parents(id, parents));
    if (!visit(id, walked)) continue;
    for (const ObjectId& parent : parents)
      if (seen.insert(parent)) pending.push_back(parent);
  }
  return seen;
}

// What a tag reference finally names: the commit and its committer time, or nothing for a tree
// or a blob.
struct Peeled {
  ObjectId commit;
  int64_t time = 0;
};

// The library's answer for a reference whose objects our reader read but cannot decode, so
// that its error message (or its more lenient reading) stays the run's.
Result<std::optional<Peeled>> peel_by_library(git_reference* ref) {
  git_object* object = nullptr;
  RG_TRY_STATUS(check(git_reference_peel(&object, ref, GIT_OBJECT_ANY)));
  Ptr<git_object> peeled(object);
  if (git_object_type(peeled.get()) != GIT_OBJECT_COMMIT) return std::optional<Peeled>();
  const git_commit* commit = reinterpret_cast<const git_commit*>(peeled.get());
  return std::optional<Peeled>(
      Peeled{ObjectId::from(*git_object_id(peeled.get())), git_commit_time(commit)});
}

// Follows `ref` (a direct reference) through tag objects with our own reader.
Result<std::optional<Peeled>> peel(ObjectReader& reader, git_reference* ref) {
  RG_TRY(std::optional<PeeledObject> peeled,
         peel_tags(reader, ObjectId::from(*git_reference_target(ref))));
  if (!peeled) return peel_by_library(ref);
  if (peeled->object.type != GIT_OBJECT_COMMIT) return std::optional<Peeled>();
  std::optional<std::string_view> committer = header_value(peeled->object.data, "committer");
  std::optional<int64_t> time = committer ? signature_time(*committer) : std::nullopt;
  if (!time) return peel_by_library(ref);
  return std::optional<Peeled>(Peeled{peeled->id, *time});
}

}  // namespace

Result<std::optional<LatestTag>> find_latest_tag(git_repository* repo) {
  RG_TRY(std::vector<std::string> names, tag_names(repo));
  std::optional<LatestTag> latest;
  if (names.empty()) return latest;
  ObjectReader reader(repo);
  int64_t best_time = 0;
  for (const std::string& name : names) {
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, name.c_str()) < 0) {
      git_error_clear();
      continue;  // an unreadable reference is passed over
    }
    Ptr<git_reference> ref(raw);
    git_reference* resolved_raw = nullptr;
    if (git_reference_resolve(&resolved_raw, ref.get()) < 0) {
      git_error_clear();
      continue;  // a symbolic tag naming no reference
    }
    Ptr<git_reference> resolved(resolved_raw);
    RG_TRY(std::optional<Peeled> peeled, peel(reader, resolved.get()));
    if (!peeled) continue;
    if (peeled->time > best_time) {
      best_time = peeled->time;
      latest = LatestTag{utf8_lossy(short_reference_name(name)), peeled->commit};
    }
  }
  return latest;
}

Result<uint64_t> count_commits_between(git_repository* repo, const ObjectId& head,
                                       const ObjectId& hidden, const ParentMap& walked,
                                       const std::optional<ObjectId>& walked_from) {
  ParentReader reader(repo, walked);
  if (walked_from == head) {
    // The walk reached exactly the commits reachable from HEAD: only the hidden side is left.
    uint64_t hidden_walked = 0;
    RG_TRY_STATUS(traverse(reader, hidden, walked.size(), [&](const ObjectId&, bool known) {
      hidden_walked += known ? 1 : 0;
      return true;
    }));
    return static_cast<uint64_t>(walked.size()) - hidden_walked;
  }
  RG_TRY(IdSet from_hidden,
         traverse(reader, hidden, walked.size(), [](const ObjectId&, bool) { return true; }));
  uint64_t count = 0;
  RG_TRY_STATUS(traverse(reader, head, walked.size(), [&](const ObjectId& id, bool) {
    if (from_hidden.contains(id)) return false;  // and so is everything behind it
    ++count;
    return true;
  }));
  return count;
}

}  // namespace rg::git

namespace rg {
namespace {

Result<git::ObjectId> head_commit(git_repository* repo) {
  git_reference* ref = nullptr;
  if (git_repository_head(&ref, repo) == 0) {
    git::Ptr<git_reference> head(ref);
    git::ObjectReader reader(repo, false);
    RG_TRY_STATUS(git::guard_peel(reader, head.get()));
  } else {
    git_error_clear();  // the peel below says what is wrong
  }
  git_object* raw = nullptr;
  RG_TRY_STATUS(git::check(git_revparse_single(&raw, repo, "HEAD^{commit}")));
  git::Ptr<git_object> commit(raw);
  return git::ObjectId::from(*git_object_id(commit.get()));
}

}  // namespace

InfoAssembler add_version(InfoAssembler assembler, const std::optional<git::LatestTag>& tag,
                          const std::optional<PackageManifest>& manifest) {
  if (assembler.is_disabled(InfoFieldKind::Version)) return assembler;
  VersionInfo version;
  if (tag)
    version.version = tag->name;
  else if (manifest && manifest->version)
    version.version = *manifest->version;
  assembler.append(std::move(version));
  return assembler;
}

Result<InfoAssembler> add_unreleased(InfoAssembler assembler, git_repository* repo,
                                     const std::optional<git::LatestTag>& tag,
                                     const git::CommitSummary& history) {
  if (assembler.is_disabled(InfoFieldKind::Unreleased) || !tag) return assembler;
  RG_TRY(git::ObjectId head, head_commit(repo));
  RG_TRY(uint64_t count,
         git::count_commits_between(repo, head, tag->commit_id, history.parents, history.head));
  assembler.append(UnreleasedInfo{tag->name, count});
  return assembler;
}

}  // namespace rg

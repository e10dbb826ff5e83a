/*
 * Picks the tag whose commit is newest and counts the commits made since then, for the Version and
 * Unreleased fields. The chosen tag is passed in to both add functions, and its commit id is the
 * hidden side of the count. Counting builds two full sets of ancestors, one from HEAD and one from
 * the tag, and takes their difference. Parents come from the finished history walk where it has
 * them, so the object database is read just for commits outside it, such as a tag on another
 * branch.
 */
#include "data/git/tags.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "data/git/reference_name.h"
#include "data/git/traversal.h"
#include "data/git/utf8_lossy.h"
#include "util/file_read.h"

namespace rg::git {
namespace {

using IdSet = std::unordered_set<ObjectId, ObjectIdHash>;

Result<std::vector<std::string>> tag_names(git_repository* repo) {
  git_reference_iterator* raw = nullptr;
  RG_TRY_STATUS(check(git_reference_iterator_glob_new(&raw, repo, "refs/tags/*")));
  Ptr<git_reference_iterator> it(raw);
  // The iterator owns the string behind `name` and may reuse it on the next step, so each name is
  // copied.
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
  // The length is checked first because git_oid_fromstrn accepts a shorter prefix and pads it with
  // zeros, which would turn a truncated line into a wrong id.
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

  // Replaces `out` with the parents of `id`, trying the walk's map, then the shallow boundaries,
  // then the object database. A root and a shallow boundary both give Ok with an empty `out`; a
  // missing commit is an error.
  Status parents(const ObjectId& id, std::vector<ObjectId>& out) {
    out.clear();
    if (auto known = walked_.parents_of(id)) {
      out.assign(known->begin(), known->end());
      return Ok{};
    }
    load_grafts();
    if (grafts_.count(id) != 0) return Ok{};  // a shallow boundary: its parents are absent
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
    return Ok{};
  }

 private:
  void load_grafts() {
    if (grafts_loaded_) return;
    // Set before reading, so a repository without the file is not asked again for each commit.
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
  IdSet grafts_;
  bool grafts_loaded_ = false;
};

// Every commit reachable from `tip`, `tip` included.
Result<IdSet> reachable(ParentReader& reader, const ObjectId& tip) {
  IdSet seen{tip};
  std::vector<ObjectId> pending{tip};
  std::vector<ObjectId> parents;
  while (!pending.empty()) {
    ObjectId id = pending.back();
    pending.pop_back();
    RG_TRY_STATUS(reader.parents(id, parents));
    // A commit is marked as seen when it is pushed, not when it is popped, so one reached through
    // several children is stacked and read once. The explicit stack keeps a long history from
    // deepening the call stack.
    for (const ObjectId& parent : parents)
      if (seen.insert(parent).second) pending.push_back(parent);
  }
  return seen;
}

}  // namespace

Result<std::optional<LatestTag>> find_latest_tag(git_repository* repo) {
  RG_TRY(std::vector<std::string> names, tag_names(repo));
  std::optional<LatestTag> latest;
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
    git_object* object = nullptr;
    // Peeling to any type unwraps annotated tags, even nested ones, down to the first object that
    // is not a tag. A failure here ends the search with an error, unlike the two lookups above.
    RG_TRY_STATUS(check(git_reference_peel(&object, resolved.get(), GIT_OBJECT_ANY)));
    Ptr<git_object> peeled(object);
    // Tags on trees or blobs have no commit date to compare; this check also makes the cast below
    // valid.
    if (git_object_type(peeled.get()) != GIT_OBJECT_COMMIT) continue;
    const git_commit* commit = reinterpret_cast<const git_commit*>(peeled.get());
    int64_t time = git_commit_time(commit);
    // The date is the commit's committer time, not the tagger's. The strict comparison keeps the
    // first name on a tie: with v1.0 and v1.1 on the same commit, v1.0 wins.
    if (time > best_time) {
      best_time = time;
      latest = LatestTag{utf8_lossy(short_reference_name(name)),
                         ObjectId::from(*git_object_id(peeled.get()))};
    }
  }
  return latest;
}

// With a linear history A, B, C, D, head D and hidden B, the sets are {A, B, C, D} and {A, B}, so
// the count is 2. It is 0 when head is an ancestor of hidden or the same commit. Both passes share
// one reader, so the shallow file is read at most once.
Result<uint64_t> count_commits_between(git_repository* repo, const ObjectId& head,
                                       const ObjectId& hidden, const ParentMap& walked) {
  ParentReader reader(repo, walked);
  RG_TRY(IdSet from_head, reachable(reader, head));
  RG_TRY(IdSet from_hidden, reachable(reader, hidden));
  uint64_t count = 0;
  for (const ObjectId& id : from_head) count += from_hidden.count(id) == 0 ? 1 : 0;
  return count;
}

}  // namespace rg::git

namespace rg {
namespace {

Result<git::ObjectId> head_commit(git_repository* repo) {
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
  // The tag's name takes precedence over the manifest's version; with neither, the field is still
  // appended with its default value.
  if (tag)
    version.version = tag->name;
  else if (manifest && manifest->version)
    version.version = *manifest->version;
  assembler.append(std::move(version));
  return assembler;
}

Result<InfoAssembler> add_unreleased(InfoAssembler assembler, git_repository* repo,
                                     const std::optional<git::LatestTag>& tag,
                                     const git::ParentMap& walked) {
  // Returning early here also saves both ancestor searches; without a tag no field is appended at
  // all.
  if (assembler.is_disabled(InfoFieldKind::Unreleased) || !tag) return assembler;
  RG_TRY(git::ObjectId head, head_commit(repo));
  RG_TRY(uint64_t count, git::count_commits_between(repo, head, tag->commit_id, walked));
  assembler.append(UnreleasedInfo{tag->name, count});
  return assembler;
}

}  // namespace rg

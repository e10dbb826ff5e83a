#include "data/state/worktree_compare.h"

#include <sys/stat.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <string_view>
#include <vector>

namespace rg::git {
namespace {

enum class Verdict : uint8_t { Skip, Clean, Deleted, Modified, Hash, Submodule };

constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kRegular = 0100000;
constexpr uint32_t kLink = 0120000;
constexpr uint32_t kGitlink = 0160000;

// Whether every folder above `relative` is a real folder, not a link to one: a file reached
// through a linked folder is not the tracked file (git counts it as deleted). `known_good` is
// the deepest folder of the chunk already checked, so a run of entries in one folder costs one
// lstat per folder level.
bool leading_folders_real(const std::string& work_tree, std::string_view relative,
                          std::string& known_good, std::string& scratch) {
  const size_t last = relative.rfind('/');
  if (last == std::string_view::npos) return true;
  const std::string_view folder = relative.substr(0, last);
  if (folder == known_good) return true;
  // The checked part shared with the known folder, up to a whole component.
  size_t shared = 0;
  if (folder.size() > known_good.size() && folder.starts_with(known_good) &&
      folder[known_good.size()] == '/')
    shared = known_good.size();
  for (size_t at = shared; at != std::string_view::npos;) {
    const size_t next = folder.find('/', at + 1);
    const std::string_view prefix = folder.substr(0, next);
    struct stat st;
    scratch.assign(work_tree).append(prefix);
    if (::lstat(scratch.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    at = next;
  }
  known_good.assign(folder);
  return true;
}

bool same_stat(const CachedStat& cached, const struct stat& st, const CompareSettings& settings) {
  // The index keeps each value truncated to 32 bits.
  if (cached.mtime_s != uint32_t(st.st_mtim.tv_sec)) return false;
  if (cached.size != uint32_t(st.st_size)) return false;
  if (settings.minimal_stat) return true;
  if (cached.mtime_ns != uint32_t(st.st_mtim.tv_nsec)) return false;
  if (settings.trust_ctime && (cached.ctime_s != uint32_t(st.st_ctim.tv_sec) ||
                               cached.ctime_ns != uint32_t(st.st_ctim.tv_nsec)))
    return false;
  return cached.ino == uint32_t(st.st_ino) && cached.uid == uint32_t(st.st_uid) &&
         cached.gid == uint32_t(st.st_gid);
}

// The scratch state of one chunk of entries.
struct Chunk {
  std::string known_good;  // see leading_folders_real
  std::string full, scratch;
};

// `work_tree` ends in "/".
Verdict judge(const IndexEntry& entry, const IndexFile& index, const std::string& work_tree,
              const CompareSettings& settings, Chunk& chunk) {
  if (entry.stage != 0 || entry.intent_to_add || entry.is_sparse_directory() ||
      entry.assume_unchanged)
    return Verdict::Skip;
  if (entry.skip_worktree && !settings.compare_present_skipped) return Verdict::Skip;

  chunk.full.assign(work_tree).append(entry.path);
  struct stat st;
  if (::lstat(chunk.full.c_str(), &st) != 0 ||
      !leading_folders_real(work_tree, entry.path, chunk.known_good, chunk.scratch))
    return entry.skip_worktree ? Verdict::Skip : Verdict::Deleted;

  const uint32_t type = entry.mode & kTypeMask;
  if (type == kGitlink) return S_ISDIR(st.st_mode) ? Verdict::Submodule : Verdict::Modified;
  if (type == kLink && !S_ISLNK(st.st_mode)) return Verdict::Modified;
  if (type == kRegular) {
    if (!S_ISREG(st.st_mode)) return Verdict::Modified;
    if (settings.trust_executable_bit && ((entry.mode ^ st.st_mode) & 0100))
      return Verdict::Modified;
  }

  if (same_stat(entry.stat, st, settings)) {
    // Written in the second the index was written, or later: a change in that second leaves
    // the stat data equal, so only the content can tell.
    const bool racy = index.mtime_s != 0 && index.mtime_s <= int64_t(entry.stat.mtime_s);
    return racy ? Verdict::Hash : Verdict::Clean;
  }
  // A recorded size of 0 may be git's mark for an entry it could not trust (or one added
  // without stat data): only then does a different size need the content.
  if (entry.stat.size != uint32_t(st.st_size) && entry.stat.size != 0) return Verdict::Modified;
  return Verdict::Hash;
}

}  // namespace

TrackedChanges compare_work_tree(const IndexFile& index, const std::filesystem::path& work_tree,
                                 const CompareSettings& settings, const CompareServices& services) {
  const std::vector<IndexEntry>& entries = index.entries;
  std::vector<Verdict> verdicts(entries.size(), Verdict::Skip);
  const std::string root = (work_tree / "").string();
  // Grain: a chunk of entries shares one folder check; 256 keeps 100k entries on every worker.
  tbb::parallel_for(tbb::blocked_range<size_t>(0, entries.size(), 256),
                    [&](const tbb::blocked_range<size_t>& range) {
                      Chunk chunk;
                      for (size_t i = range.begin(); i != range.end(); ++i)
                        verdicts[i] = judge(entries[i], index, root, settings, chunk);
                    });

  TrackedChanges changes;
  for (size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& entry = entries[i];
    switch (verdicts[i]) {
      case Verdict::Skip:
      case Verdict::Clean: break;
      case Verdict::Deleted: ++changes.deleted; break;
      case Verdict::Modified: ++changes.modified; break;
      case Verdict::Hash: {
        Result<ObjectId> id = services.hash(entry.path, entry.mode);
        if (!id.ok() || *id != entry.id) ++changes.modified;
        break;
      }
      case Verdict::Submodule:
        if (services.submodule_changed(entry.path, entry.id)) ++changes.modified;
        break;
    }
  }
  return changes;
}

}  // namespace rg::git

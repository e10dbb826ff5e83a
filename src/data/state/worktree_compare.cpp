#include "data/state/worktree_compare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "data/objects/file_mode.h"
#include "util/worker_pool.h"

namespace rg::git {
namespace {

// `Content`: the stat data cannot tell; the file is hashed in a second pass.
enum class Verdict : uint8_t { Skip, Clean, Deleted, Modified, Submodule, Content };

// Whether every folder above `relative` is a real folder, not a link to one: a file reached
// through a linked folder is not the tracked file (git counts it as deleted). `known_good` is
// the deepest folder of the chunk already checked, so a run of entries in one folder costs one
// lstat per folder level. `root` is the work tree's top folder.
bool leading_folders_real(int root, std::string_view relative, std::string& known_good,
                          std::string& scratch) {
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
    struct stat st;
    scratch.assign(folder.substr(0, next));
    if (::fstatat(root, scratch.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
      return false;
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

// The scratch state of one chunk of entries. The stat calls go through a handle on each
// entry's folder: a full path made the kernel walk every component of the work tree's own path
// for every entry (a fifth of a run's time on 100,000 files below a path six folders deep).
struct Chunk {
  explicit Chunk(int root) : root(root) {}
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() { close_folder(); }

  // The entry's own stat data; false when it or a folder above it is missing or no real folder.
  bool stat_entry(std::string_view path, struct stat& st) {
    const size_t slash = path.rfind('/');
    const std::string_view folder_path =
        slash == std::string_view::npos ? "" : path.substr(0, slash);
    if (!folder_known || folder_path != folder) {
      close_folder();
      folder.assign(folder_path);
      folder_known = true;
      if (folder.empty()) {
        folder_fd = root;
      } else if (leading_folders_real(root, path, known_good, scratch)) {
        folder_fd = ::openat(root, folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    if (folder_fd < 0) return false;
    name.assign(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
    return ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

 private:
  void close_folder() {
    if (folder_fd >= 0 && folder_fd != root) ::close(folder_fd);
    folder_fd = -1;
  }

  const int root;
  std::string folder;  // the folder of the last entry, "" for the top
  bool folder_known = false;
  int folder_fd = -1;      // a handle on `folder`; -1 when it is missing or no real folder
  std::string known_good;  // see leading_folders_real
  std::string scratch, name;
};

// Whether the content at the entry's path is what the index records.
Verdict by_content(const IndexEntry& entry, const CompareServices& services) {
  Result<ObjectId> id = services.hash(entry.path, entry.mode);
  return id.ok() && *id == entry.id ? Verdict::Clean : Verdict::Modified;
}

Verdict judge(const IndexEntry& entry, const IndexFile& index, const CompareSettings& settings,
              Chunk& chunk) {
  if (entry.stage != 0 || entry.intent_to_add || entry.is_sparse_directory() ||
      entry.assume_unchanged)
    return Verdict::Skip;
  if (entry.skip_worktree && !settings.compare_present_skipped) return Verdict::Skip;

  struct stat st;
  if (!chunk.stat_entry(entry.path, st))
    return entry.skip_worktree ? Verdict::Skip : Verdict::Deleted;

  const uint32_t type = mode_type(entry.mode);
  if (type == kModeGitlink) return S_ISDIR(st.st_mode) ? Verdict::Submodule : Verdict::Modified;
  if (type == kModeLink && !S_ISLNK(st.st_mode)) return Verdict::Modified;
  if (type == kModeRegular) {
    if (!S_ISREG(st.st_mode)) return Verdict::Modified;
    if (settings.trust_executable_bit && ((entry.mode ^ st.st_mode) & 0100))
      return Verdict::Modified;
  }

  if (same_stat(entry.stat, st, settings)) {
    // Written in the second the index was written, or later: a change in that second leaves
    // the stat data equal, so only the content can tell.
    const bool racy = index.mtime_s != 0 && index.mtime_s <= int64_t(entry.stat.mtime_s);
    return racy ? Verdict::Content : Verdict::Clean;
  }
  // A recorded size of 0 may be git's mark for an entry it could not trust (or one added
  // without stat data): only then does a different size need the content.
  if (entry.stat.size != uint32_t(st.st_size) && entry.stat.size != 0) return Verdict::Modified;
  return Verdict::Content;
}

}  // namespace

TrackedChanges compare_work_tree(const IndexFile& index, const std::filesystem::path& work_tree,
                                 const CompareSettings& settings, const CompareServices& services) {
  const std::vector<IndexEntry>& entries = index.entries;
  std::vector<Verdict> verdicts(entries.size(), Verdict::Skip);
  // A top folder that cannot be opened holds none of the entries.
  const int root = ::open(work_tree.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Grain: a chunk of entries shares one folder check; 256 keeps 100k entries on every worker.
  tbb::parallel_for(tbb::blocked_range<size_t>(0, entries.size(), 256),
                    [&](const tbb::blocked_range<size_t>& range) {
                      Chunk chunk(root);
                      for (size_t i = range.begin(); i != range.end(); ++i)
                        verdicts[i] = judge(entries[i], index, settings, chunk);
                    });
  std::vector<uint32_t> to_hash;
  for (size_t i = 0; i < entries.size(); ++i)
    if (verdicts[i] == Verdict::Content) to_hash.push_back(uint32_t(i));
  // Hashing on at most 6 threads: every open and close takes the process's one lock on its
  // table of descriptors. On the all-racy trees (every file hashed; 15 cores, a loaded machine)
  // 15 threads spent 40-60 % of their time spinning on it; 1,000,000 files took 9.8 s of
  // processor time with 8 threads, 7.7 s with 6 and 7.6 s with 4, for 1.3, 1.4 and 1.9 s of
  // wall time. The stat calls above take no such lock and use every thread.
  with_pool_threads(6, [&] {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, to_hash.size(), 32),
                      [&](const tbb::blocked_range<size_t>& range) {
                        for (size_t k = range.begin(); k != range.end(); ++k)
                          verdicts[to_hash[k]] = by_content(entries[to_hash[k]], services);
                      });
  });
  if (root >= 0) ::close(root);

  TrackedChanges changes;
  for (size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& entry = entries[i];
    switch (verdicts[i]) {
      case Verdict::Skip:
      case Verdict::Clean:
      case Verdict::Content: break;
      case Verdict::Deleted: ++changes.deleted; break;
      case Verdict::Modified: ++changes.modified; break;
      case Verdict::Submodule:
        if (services.submodule_changed(entry.path, entry.id)) ++changes.modified;
        break;
    }
  }
  return changes;
}

}  // namespace rg::git

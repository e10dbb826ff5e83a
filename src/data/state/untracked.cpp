#include "data/state/untracked.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tbb/parallel_for_each.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include "cotal/ignore.h"
#include "fileio/file.h"

namespace rg::git {
namespace {

constexpr std::string_view kIgnoreFileName = ".gitignore";

enum class EntryType : uint8_t { File, Folder };  // a symbolic link is a file here

struct Entry {
  std::string name;
  EntryType type;
};

struct Listing {
  std::vector<Entry> entries;
  bool has_ignore_file = false;  // a regular ".gitignore" among them
  bool has_git = false;          // an entry ".git" of any type (it is not listed)
};

// The regular files, folders and links of a folder; everything else is left out unopened. An
// unreadable folder lists nothing, as Git passes it over; so does a folder replaced by a link
// since it was listed, which would lead the walk out of the work tree.
Listing list_folder(const std::string& path) {
  Listing listing;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return listing;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return listing;
  }
  const int dir_fd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Git never lists an entry named ".git", at any depth.
    if (name == ".git") {
      listing.has_git = true;
      continue;
    }
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
             : S_ISLNK(st.st_mode) ? DT_LNK
                                   : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      listing.entries.push_back({std::string(name), EntryType::Folder});
    } else if (type == DT_REG || type == DT_LNK) {
      if (type == DT_REG && name == kIgnoreFileName) listing.has_ignore_file = true;
      listing.entries.push_back({std::string(name), EntryType::File});
    }
  }
  ::closedir(dir);
  return listing;
}

std::string join(const std::string& folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out = folder;
  if (!out.empty()) out += '/';
  out.append(name);
  return out;
}

// A small regular file's bytes (at most `limit`); none for anything else, so a FIFO is never
// opened.
std::optional<std::string> read_small_regular_file(const std::string& path, size_t limit) {
  return fileio::read_regular_prefix(path.c_str(), limit).value_or_none();
}

bool is_searchable_folder(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

bool is_hex_object_id(std::string_view text) {
  if (text.size() < 40) return false;
  return std::all_of(text.begin(), text.begin() + 40, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// Git's test for a repository folder: a HEAD that is a symbolic reference into "refs/" or an
// object id, and "objects" and "refs" folders in its common folder.
bool is_git_folder(const std::string& git_dir) {
  const std::string head = git_dir + "/HEAD";
  struct stat st;
  if (::lstat(head.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    char target[256];
    ssize_t n = ::readlink(head.c_str(), target, sizeof target - 1);
    if (n < 5 || std::string_view(target, 5) != "refs/") return false;
  } else {
    std::optional<std::string> text = read_small_regular_file(head, 255);
    if (!text) return false;
    std::string_view t = *text;
    bool valid = false;
    if (t.substr(0, 4) == "ref:") {
      t.remove_prefix(4);
      while (!t.empty() && (t[0] == ' ' || (t[0] >= '\t' && t[0] <= '\r'))) t.remove_prefix(1);
      valid = t.substr(0, 5) == "refs/";
    }
    if (!valid && !is_hex_object_id(*text)) return false;
  }
  std::string common = git_dir;
  if (std::optional<std::string> text = read_small_regular_file(git_dir + "/commondir", 4096)) {
    std::string c = *text;
    while (!c.empty() && (c.back() == '\n' || c.back() == '\r')) c.pop_back();
    if (!c.empty()) common = c[0] == '/' ? c : git_dir + "/" + c;
  }
  return is_searchable_folder(common + "/objects") && is_searchable_folder(common + "/refs");
}

// Whether `folder` (listed as holding a ".git") is the work tree of a repository of its own:
// a ".git" folder that is a repository, or a ".git" file naming one ("gitdir: <path>").
bool is_nested_repository(const std::string& folder) {
  const std::string dot_git = join(folder, ".git");
  struct stat st;
  if (::stat(dot_git.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return is_git_folder(dot_git);
  if (!S_ISREG(st.st_mode)) return false;
  constexpr size_t kMaxGitFile = size_t{1} << 20;  // larger: not a ".git" file, as Git says
  if (static_cast<size_t>(st.st_size) > kMaxGitFile) return false;
  std::optional<std::string> text = read_small_regular_file(dot_git, kMaxGitFile);
  // One that cannot be read is taken for a repository, as Git takes it.
  if (!text) return true;
  std::string_view t = *text;
  if (t.substr(0, 8) != "gitdir: ") return false;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
  if (t.size() < 9) return false;
  std::string target(t.substr(8));
  if (target[0] != '/') target = join(folder, target);
  return is_git_folder(target);
}

// The tracked paths below one folder: a contiguous run of the sorted index paths.
using Tracked = std::span<const std::string_view>;

// The index paths below the folder `rel`: those from "rel/" up to "rel0" ("0" follows "/").
Tracked tracked_below(Tracked tracked, std::string_view rel) {
  std::string bound(rel);
  bound += '/';
  auto lo = std::lower_bound(tracked.begin(), tracked.end(), std::string_view(bound));
  bound.back() = '/' + 1;
  auto hi = std::lower_bound(lo, tracked.end(), std::string_view(bound));
  return Tracked(lo, hi);
}

bool is_tracked_path(Tracked tracked, std::string_view path) {
  return std::binary_search(tracked.begin(), tracked.end(), path);
}

// One folder to walk: where it is, the .gitignore files that apply in it, and the index paths
// below it.
struct Folder {
  std::string rel;  // below the work-tree root, "" for the root
  std::shared_ptr<const cotal::IgnoreFolder> ignore;
  Tracked tracked;
  bool untracked = false;  // nothing of the index below it (the root never is)
};

class UntrackedWalk {
 public:
  explicit UntrackedWalk(const UntrackedRequest& request)
      : request_(request),
        rules_(request.info_exclude, request.excludes_file, request.ignore_case) {
    if (!request.ignore_case) return;
    // Folded and sorted again, the paths below a folder stay one run whatever their case.
    folded_paths_.resize(request.tracked.size());
    for (size_t i = 0; i < folded_paths_.size(); ++i)
      cotal::fold_ascii_case(request.tracked[i], folded_paths_[i]);
    std::sort(folded_paths_.begin(), folded_paths_.end());
    folded_.assign(folded_paths_.begin(), folded_paths_.end());
  }

  uint64_t run() {
    const Tracked tracked = request_.ignore_case ? Tracked(folded_) : request_.tracked;
    std::vector<Folder> roots{Folder{"", nullptr, tracked}};
    // Folders are the work items; each adds the folders to walk that it holds. The pool's own
    // work stealing keeps every thread busy on a wide tree, and no stack grows with depth.
    tbb::parallel_for_each(
        roots.begin(), roots.end(),
        [this](const Folder& folder, tbb::feeder<Folder>& feeder) { walk_folder(folder, feeder); });
    return count_.load();
  }

 private:
  std::string disk_path(const std::string& rel) const { return join(request_.work_tree, rel); }

  std::shared_ptr<const cotal::IgnoreFolder> enter(
      const std::shared_ptr<const cotal::IgnoreFolder>& parent, const std::string& rel,
      bool has_ignore_file) const {
    std::optional<cotal::IgnoreFile> file;
    if (has_ignore_file) {
      file = cotal::IgnoreFile::read(join(disk_path(rel), kIgnoreFileName), false,
                                     request_.ignore_case);
    } else if (request_.index_ignore_files != nullptr) {
      const auto kept = request_.index_ignore_files->find(rel);
      if (kept == request_.index_ignore_files->end()) return parent;
      file = cotal::IgnoreFile::parse(kept->second, request_.ignore_case);
    }
    if (!file || file->empty()) return parent;
    return std::make_shared<cotal::IgnoreFolder>(cotal::IgnoreFolder{parent, rel, *file});
  }

  // A tracked folder, or (listing every file) an untracked one.
  void walk_folder(const Folder& folder, tbb::feeder<Folder>& feeder) {
    Listing listing = list_folder(disk_path(folder.rel));
    // A repository of its own counts once, empty or not, and is not entered.
    if (folder.untracked && listing.has_git && is_nested_repository(disk_path(folder.rel))) {
      ++count_;
      return;
    }
    auto ignore = enter(folder.ignore, folder.rel, listing.has_ignore_file);
    uint64_t found = 0;
    std::string folded;
    for (const Entry& entry : listing.entries) {
      std::string rel = join(folder.rel, entry.name);
      // The name looked up in the index: `rel` itself, or folded as the index paths are.
      std::string_view key = rel;
      if (request_.ignore_case) {
        cotal::fold_ascii_case(rel, folded);
        key = folded;
      }
      // A tracked path is the index side's business, whatever it is now; below a tracked path
      // that became a folder nothing counts either (Git reports the path itself).
      if (is_tracked_path(folder.tracked, key)) continue;
      const bool is_folder = entry.type == EntryType::Folder;
      if (rules_.ignored(ignore.get(), rel, entry.name, is_folder)) continue;
      if (!is_folder) {
        ++found;
        continue;
      }
      Tracked below = tracked_below(folder.tracked, key);
      // A sparse-directory entry: a tracked folder whose files the caller did not list. Met
      // under another case (the caller lists the files of a folder present in its own case),
      // git walks it as a tracked folder none of whose files it knows.
      if (!below.empty() && below.front().size() == rel.size() + 1) {
        if (request_.ignore_case) feeder.add(Folder{std::move(rel), ignore, Tracked()});
        continue;
      }
      if (!below.empty()) {
        feeder.add(Folder{std::move(rel), ignore, below});
      } else if (request_.mode == UntrackedMode::EveryFile) {
        feeder.add(Folder{std::move(rel), ignore, {}, true});
      } else if (holds_untracked(rel, ignore)) {
        ++found;  // collapsed: the folder counts once
      }
    }
    count_ += found;
  }

  // Whether an untracked folder holds a file that is not ignored, or a repository of its own,
  // at any depth: then the collapsed listing shows it. Stops at the first one.
  bool holds_untracked(const std::string& top,
                       const std::shared_ptr<const cotal::IgnoreFolder>& ignore) const {
    // Depth first with a stack of our own: no depth limit.
    std::vector<std::pair<std::string, std::shared_ptr<const cotal::IgnoreFolder>>> stack;
    stack.emplace_back(top, ignore);
    while (!stack.empty()) {
      auto [rel, parent_ignore] = std::move(stack.back());
      stack.pop_back();
      Listing listing = list_folder(disk_path(rel));
      if (listing.has_git && is_nested_repository(disk_path(rel))) return true;
      auto folder_ignore = enter(parent_ignore, rel, listing.has_ignore_file);
      for (const Entry& entry : listing.entries) {
        std::string path = join(rel, entry.name);
        const bool is_folder = entry.type == EntryType::Folder;
        if (rules_.ignored(folder_ignore.get(), path, entry.name, is_folder)) continue;
        if (!is_folder) return true;
        stack.emplace_back(std::move(path), folder_ignore);
      }
    }
    return false;
  }

  const UntrackedRequest& request_;
  const cotal::GitIgnoreRules rules_;
  // With ignore_case: the index paths folded, and the sorted views the walk searches.
  std::vector<std::string> folded_paths_;
  std::vector<std::string_view> folded_;
  std::atomic<uint64_t> count_{0};
};

}  // namespace

uint64_t count_untracked(const UntrackedRequest& request) {
  if (request.mode == UntrackedMode::None) return 0;
  return UntrackedWalk(request).run();
}

}  // namespace rg::git

#include "data/state/submodules.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "data/objects/file_mode.h"
#include "fileio/file.h"
#include "util/result.h"

namespace rg::git {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kModulesFile = ".gitmodules";

// The text of a blob; none when it cannot be read or is no blob.
std::optional<std::string> blob_text(git_repository* repo, const git_oid& id) {
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, repo, &id) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  Ptr<git_blob> blob(raw);
  return std::string(static_cast<const char*>(git_blob_rawcontent(raw)),
                     size_t(git_blob_rawsize(raw)));
}

// A configuration text kept in memory, read by the library's own parser through an anonymous
// file: the library reads configuration from files only, and nothing is written to disk.
std::optional<ConfigSnapshot> config_of_text(std::string_view text) {
  const int fd = ::memfd_create("gitmodules", MFD_CLOEXEC);
  if (fd < 0) return std::nullopt;
  bool written = true;
  for (size_t at = 0; at < text.size() && written;) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) at += size_t(n);
  }
  std::optional<ConfigSnapshot> config;
  if (written) {
    Result<ConfigSnapshot> read = ConfigSnapshot::of_file("/proc/self/fd/" + std::to_string(fd));
    if (read.ok()) config = std::move(*read);
  }
  ::close(fd);
  return config;
}

// `.gitmodules` as git reads it for the submodules' settings.
std::optional<ConfigSnapshot> modules_config(git_repository* repo, const fs::path& work_tree,
                                             const IndexFile& index) {
  const auto first = std::lower_bound(
      index.entries.begin(), index.entries.end(), kModulesFile,
      [](const IndexEntry& entry, std::string_view path) { return entry.path < path; });
  const IndexEntry* staged = nullptr;
  for (auto at = first; at != index.entries.end() && at->path == kModulesFile; ++at) {
    if (at->stage != 0) return std::nullopt;  // in conflict: git reads no settings at all
    staged = &*at;
  }
  const fs::path file = work_tree / kModulesFile;
  struct stat st;
  if (::lstat(file.c_str(), &st) == 0) {
    // As git reads it, through a link too; anything but a regular file there gives no
    // settings, and nothing else is ever opened or waited on.
    std::optional<std::string> text =
        fileio::read_regular(file.c_str(), fileio::Extent::ReportedSize).value_or_none();
    if (!text) return std::nullopt;
    return config_of_text(*text);
  }
  std::optional<std::string> text;
  if (staged != nullptr) {
    text = blob_text(repo, staged->id.oid());
  } else {
    git_object* raw = nullptr;
    if (git_revparse_single(&raw, repo, "HEAD:.gitmodules") == 0) {
      Ptr<git_object> object(raw);
      if (git_object_type(raw) == GIT_OBJECT_BLOB) text = blob_text(repo, *git_object_id(raw));
    } else {
      git_error_clear();
    }
  }
  if (!text) return std::nullopt;
  return config_of_text(*text);
}

// An entry of HEAD's tree: a file, link or submodule, or (ending in "/") a folder that the
// index keeps as one sparse directory.
struct TreeItem {
  std::string path;
  uint32_t mode;
  git_oid id;
};

struct TreeWalk {
  const std::vector<std::string_view>* sparse;  // the index's sparse directories, sorted
  std::vector<TreeItem> items;
};

int collect(const char* root, const git_tree_entry* entry, void* payload) {
  auto& walk = *static_cast<TreeWalk*>(payload);
  std::string path = std::string(root) + git_tree_entry_name(entry);
  const uint32_t mode = uint32_t(git_tree_entry_filemode(entry));
  if (mode_type(mode) == kModeTree) {
    path += '/';
    if (!std::binary_search(walk.sparse->begin(), walk.sparse->end(), path)) return 0;
    walk.items.push_back({std::move(path), mode, *git_tree_entry_id(entry)});
    return 1;  // kept whole by the index: not entered
  }
  walk.items.push_back({std::move(path), mode, *git_tree_entry_id(entry)});
  return 0;
}

// The mode the index records for a tree entry's mode: git keeps only the executable bit of a
// file's permissions.
uint32_t canonical_mode(uint32_t mode) {
  if (mode_type(mode) == kModeRegular) return (mode & 0100) ? 0100755 : 0100644;
  return mode;
}

}  // namespace

std::optional<SubmoduleIgnore> parse_ignore(std::string_view value) {
  if (value == "none") return SubmoduleIgnore::None;
  if (value == "untracked") return SubmoduleIgnore::Untracked;
  if (value == "dirty") return SubmoduleIgnore::Dirty;
  if (value == "all") return SubmoduleIgnore::All;
  return std::nullopt;
}

std::map<std::string, SubmoduleIgnore, std::less<>> submodule_rules(git_repository* repo,
                                                                    const fs::path& work_tree,
                                                                    const ConfigSnapshot& config,
                                                                    const IndexFile& index) {
  std::map<std::string, std::string> path_of;  // name -> path
  std::map<std::string, std::string> listed;   // name -> ignore in .gitmodules
  if (std::optional<ConfigSnapshot> modules = modules_config(repo, work_tree, index)) {
    for (const auto& entry : modules->subsection_entries("submodule", "path"))
      path_of[entry.subsection] = entry.value;
    for (const auto& entry : modules->subsection_entries("submodule", "ignore"))
      listed[entry.subsection] = entry.value;
  }
  std::map<std::string, std::string> configured;
  for (const auto& entry : config.subsection_entries("submodule", "ignore"))
    configured[entry.subsection] = entry.value;

  std::map<std::string, SubmoduleIgnore, std::less<>> rules;
  for (const auto& [name, path] : path_of) {
    std::optional<SubmoduleIgnore> rule;
    if (auto own = configured.find(name); own != configured.end()) rule = parse_ignore(own->second);
    if (auto in_file = listed.find(name); !rule && in_file != listed.end())
      rule = parse_ignore(in_file->second);
    if (rule) rules[path] = *rule;
  }
  return rules;
}

bool index_differs_from_head(git_repository* repo, const IndexFile& index) {
  std::vector<std::string_view> sparse;
  for (const IndexEntry& entry : index.entries) {
    if (entry.stage != 0 || entry.intent_to_add) return true;
    if (entry.is_sparse_directory()) sparse.push_back(entry.path);
  }
  TreeWalk walk{&sparse, {}};
  git_object* raw = nullptr;
  if (git_revparse_single(&raw, repo, "HEAD^{tree}") == 0) {
    Ptr<git_object> tree(raw);
    if (git_tree_walk(reinterpret_cast<git_tree*>(raw), GIT_TREEWALK_PRE, collect, &walk) < 0) {
      git_error_clear();
      return true;
    }
  } else {
    git_error_clear();
    // Only an unborn HEAD has no tree and is still a clean start.
    const int unborn = git_repository_head_unborn(repo);
    git_error_clear();
    if (unborn != 1) return true;
  }
  if (walk.items.size() != index.entries.size()) return true;
  std::sort(walk.items.begin(), walk.items.end(),
            [](const TreeItem& a, const TreeItem& b) { return a.path < b.path; });
  // Both sorted by path bytes, every path once: equal when equal item by item.
  for (size_t i = 0; i < walk.items.size(); ++i) {
    const IndexEntry& entry = index.entries[i];
    const TreeItem& item = walk.items[i];
    if (entry.path != item.path || entry.mode != canonical_mode(item.mode) ||
        !(entry.id == ObjectId::from(item.id)))
      return true;
  }
  return false;
}

}  // namespace rg::git

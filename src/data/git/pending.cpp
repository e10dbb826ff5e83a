#include "data/git/pending.h"

#include <sys/stat.h>

#include <unordered_set>
#include <vector>

#include "data/git/config_snapshot.h"

namespace rg::git {
namespace {

// Rename detection stays off (as in `git status --no-renames`): a rename shows as a removal plus
// an untracked path, which counts the same as a rename would.
enum class Summary : uint8_t { None, Removed, Added, Modified };

struct Item {
  std::string path;  // the work-tree path (for a collapsed folder, with its trailing "/")
  Summary summary = Summary::None;
};

Summary summarise(const git_status_entry& entry, git_index* index) {
  const unsigned status = entry.status;
  if (status & GIT_STATUS_CONFLICTED) return Summary::None;
  const git_diff_delta* delta = entry.index_to_workdir;
  if (delta == nullptr) return Summary::None;
  // An entry added with intent to add only reserves its path; the library reports it as
  // modified (or removed), but it is no change of the work tree to count.
  if (index != nullptr && delta->old_file.path != nullptr) {
    const git_index_entry* in_index = git_index_get_bypath(index, delta->old_file.path, 0);
    if (in_index != nullptr && (in_index->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD))
      return Summary::None;
  }
  if (status & GIT_STATUS_WT_NEW) return Summary::Added;
  if (status & GIT_STATUS_WT_DELETED) return Summary::Removed;
  // A type change (a file replaced by a symbolic link) counts as a modification.
  if (status & (GIT_STATUS_WT_MODIFIED | GIT_STATUS_WT_TYPECHANGE)) return Summary::Modified;
  return Summary::None;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

UntrackedMode untracked_mode(const std::optional<std::string>& value) {
  if (value == "no") return UntrackedMode::None;
  if (value == "all") return UntrackedMode::EveryFile;
  return UntrackedMode::Collapsed;
}

Result<PendingInfo> count_pending(git_repository* repo) {
  RG_TRY(ConfigSnapshot config, ConfigSnapshot::of(repo));
  const UntrackedMode mode = untracked_mode(config.get("status.showuntrackedfiles"));

  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.show = GIT_STATUS_SHOW_WORKDIR_ONLY;
  // Not the library's defaults: they add ignored files. Nothing here asks for an index
  // update, so the index file is never written.
  options.flags = 0;
  if (mode != UntrackedMode::None) options.flags |= GIT_STATUS_OPT_INCLUDE_UNTRACKED;
  if (mode == UntrackedMode::EveryFile) options.flags |= GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  git_status_list* raw = nullptr;
  RG_TRY_STATUS(check(git_status_list_new(&raw, repo, &options)));
  Ptr<git_status_list> list(raw);

  git_index* raw_index = nullptr;
  Ptr<git_index> index;
  if (git_repository_index(&raw_index, repo) == 0)
    index.reset(raw_index);
  else
    git_error_clear();

  std::vector<Item> items;
  const size_t count = git_status_list_entrycount(list.get());
  items.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list.get(), i);
    if (entry == nullptr) continue;
    Summary summary = summarise(*entry, index.get());
    const git_diff_delta* delta = entry->index_to_workdir;
    std::string path = delta != nullptr && delta->new_file.path ? delta->new_file.path : "";
    items.push_back({std::move(path), summary});
  }

  // A tracked file whose path is now a directory is one type change; the library reports it
  // as a removal plus untracked entries inside that directory, which then do not count.
  const std::string work_dir = git_repository_workdir(repo) ? git_repository_workdir(repo) : "";
  std::unordered_set<std::string> replaced;  // "path/" of each file replaced by a directory
  for (Item& item : items) {
    if (item.summary == Summary::Removed && is_directory(work_dir + item.path)) {
      item.summary = Summary::Modified;
      replaced.insert(item.path + "/");
    }
  }
  if (!replaced.empty()) {
    for (Item& item : items) {
      if (item.summary != Summary::Added) continue;
      for (size_t slash = item.path.find('/'); slash != std::string::npos;
           slash = item.path.find('/', slash + 1)) {
        if (replaced.count(item.path.substr(0, slash + 1)) != 0) {
          item.summary = Summary::None;
          break;
        }
      }
    }
  }

  PendingInfo pending;
  for (const Item& item : items) {
    switch (item.summary) {
      case Summary::Removed: ++pending.deleted; break;
      case Summary::Added: ++pending.added; break;
      case Summary::Modified: ++pending.modified; break;
      case Summary::None: break;
    }
  }
  return pending;
}

}  // namespace rg::git

namespace rg {

Result<InfoAssembler> add_pending(InfoAssembler assembler, git_repository* repo) {
  if (assembler.is_disabled(InfoFieldKind::Pending)) return assembler;
  RG_TRY(PendingInfo pending, git::count_pending(repo));
  assembler.append(pending);
  return assembler;
}

}  // namespace rg

// The untracked entries of a work tree, counted as `git status` lists them, from a walk of our
// own that honours Git's ignore rules through the line counter's gitignore engine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rg::git {

// How untracked paths are listed (`status.showUntrackedFiles`): not at all ("no"), a folder
// holding only untracked files once ("normal"), or every untracked file ("all").
enum class UntrackedMode : uint8_t { None, Collapsed, EveryFile };

struct UntrackedRequest {
  std::string work_tree;  // the work-tree root
  // Every path of the index, "/"-separated and sorted bytewise as the index sorts them, every
  // stage included (a path may repeat). A path ending in "/" (a sparse-directory entry) is a
  // tracked folder whose content is not listed: nothing below it counts (but under
  // `ignore_case` a folder that matches it in another case is walked, nothing in it tracked, as
  // git walks it). Git expands such an entry when its folder is present in the work tree, so
  // expand those for Git's count. Must outlive the call.
  std::span<const std::string_view> tracked;
  // The common Git folder's info/exclude; none or a missing file: no such rules.
  std::optional<std::string> info_exclude;
  // The user's excludes file as already resolved (core.excludesFile or its default); none or a
  // missing file: no such rules.
  std::optional<std::string> excludes_file;
  UntrackedMode mode = UntrackedMode::Collapsed;
  // core.ignoreCase: a work-tree name is found in `tracked` whatever the case of its ASCII
  // letters, as git folds them ("readme.md" is the tracked "README.md", "dir/" the tracked
  // folder "Dir/"), and every ignore rule matches ignoring their case, as git's matcher does.
  bool ignore_case = false;
  // The texts of ".gitignore" files kept only in the index (skip-worktree entries, as a sparse
  // checkout leaves them), by their folder ("" the root): git reads such a file from the index
  // where the work tree has no regular ".gitignore" to open. Null: none. Must outlive the call.
  const std::map<std::string, std::string, std::less<>>* index_ignore_files = nullptr;
};

// The number of untracked entries `git status` lists. Collapsed: an untracked folder holding
// at least one untracked, not ignored file (at any depth) counts once, a folder holding only
// ignored files or nothing does not count. EveryFile: each untracked, not ignored file counts.
// In both, a nested repository (a folder with a valid ".git" that is no tracked path) counts
// once, empty or not, and nothing inside it is looked at; None counts 0 and walks nothing.
// Only regular files, folders and symbolic links are looked at (a link counts as a file and is
// never followed); FIFOs, sockets and devices are never opened or counted. Nothing below a
// tracked path that is now a folder counts (the index side reports that path). Ignore rules:
// ".gitignore" of every folder walked (a regular file only, else the index's copy in
// `index_ignore_files`), then `info_exclude`, then
// `excludes_file`, with Git's precedence; an ignored folder is not entered. Folders that
// cannot be read are passed over; the walk has no depth limit. Never fails.
uint64_t count_untracked(const UntrackedRequest& request);

}  // namespace rg::git

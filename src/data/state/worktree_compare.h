// The index side of the Pending field: every tracked entry compared with its file in the work
// tree, as `git status` compares them, without ever writing the index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "data/state/index_file.h"
#include "util/result.h"

namespace rg::git {

// The configuration that decides how entries are compared.
struct CompareSettings {
  bool trust_executable_bit = true;  // core.fileMode
  bool trust_ctime = true;           // core.trustctime
  bool minimal_stat = false;         // core.checkStat = minimal: only mtime seconds and size
  // core.sparseCheckout without sparse.expectFilesOutsideOfPatterns: a skip-worktree entry
  // whose file is present is compared like any other.
  bool compare_present_skipped = false;
  // core.symlinks: false, a link entry whose file is a plain file (as git checks links out
  // then) is compared by that file's content against the link's text.
  bool symlinks = true;
};

// What the comparison asks of the outside world for entries whose stat data cannot decide.
struct CompareServices {
  // The id the file (or link) at `relative` would get if added, or an error when it cannot be
  // read; an error counts the entry as modified. Called from the worker pool, many threads at
  // once.
  std::function<Result<ObjectId>(std::string_view relative, uint32_t index_mode)> hash;
  // Whether the submodule checked out at `relative` differs from the commit the index records.
  std::function<bool(std::string_view relative, const ObjectId& recorded)> submodule_changed;
};

struct TrackedChanges {
  uint64_t deleted = 0;
  uint64_t modified = 0;
};

// Compares every merged (stage 0) entry with the work tree: the stat calls and the hashing of
// entries their stat data do not settle run in parallel on the worker pool, submodules
// afterwards on the calling thread. Conflicted and intent-to-add entries count nowhere; sparse
// directories, assume-unchanged and skip-worktree entries are not looked at (but see
// `compare_present_skipped`). `index` must already have its sparse directories expanded where
// the settings need them.
TrackedChanges compare_work_tree(const IndexFile& index, const std::filesystem::path& work_tree,
                                 const CompareSettings& settings, const CompareServices& services);

}  // namespace rg::git

// The Pending field: how the work tree differs from the index (staged changes do not count).
#pragma once

#include <optional>
#include <string>

#include "data/objects/git_lib.h"
#include "data/state/untracked.h"
#include "model/info.h"
#include "util/result.h"

namespace rg::git {

// The most repositories, the top one included, that one comparison follows down a chain of
// submodules inside submodules: a submodule nested deeper counts as modified, as one that
// cannot be compared does (so does one whose git folder is a repository being compared).
inline constexpr size_t kMaxSubmoduleNesting = 32;

// `status.showUntrackedFiles`, byte for byte: "no", "normal", "all"; anything else (or no
// value) is "normal".
UntrackedMode untracked_mode(const std::optional<std::string>& value);

// Counts the index-to-work-tree differences from our own reading of the index: deleted and
// modified tracked entries, and the untracked entries git lists, with `excludes_file` (the
// user's, resolved once for the run) among the ignore rules. Never writes the index. Failure:
// the index cannot be read (in git's words, e.g. "index uses abcd extension, which we do not
// understand"), a sparse directory's tree cannot be read, or the configuration cannot.
Result<PendingInfo> count_pending(git_repository* repo,
                                  const std::optional<std::string>& excludes_file);

}  // namespace rg::git

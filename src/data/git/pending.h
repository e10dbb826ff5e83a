// The Pending field: how the work tree differs from the index (staged changes do not count).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/git/git_lib.h"
#include "data/info.h"
#include "util/result.h"

namespace rg::git {

enum class UntrackedMode : uint8_t { None, Collapsed, EveryFile };

// `status.showUntrackedFiles`, byte for byte: "no", "normal", "all"; anything else (or no
// value) is "normal".
UntrackedMode untracked_mode(const std::optional<std::string>& value);

// Counts the index-to-work-tree differences. Never writes the index. Failure: the library's
// error when the configuration or the comparison cannot be read.
Result<PendingInfo> count_pending(git_repository* repo);

}  // namespace rg::git

namespace rg {

Result<InfoAssembler> add_pending(InfoAssembler assembler, git_repository* repo);

}  // namespace rg

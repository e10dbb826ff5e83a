// The history part of the assembly in one call: mailmap, walk from HEAD, churn worker alongside.
#pragma once

#include "data/history/traversal.h"
#include "util/result.h"

namespace rg {
struct InfoOptions;
}

namespace rg::git {

// Loads the mailmap, starts the walk at HEAD and the churn worker on its own thread, walks,
// publishes the walk's end and joins the worker, folding its result into the summary. On
// failure the worker is stopped after the commit it is diffing and waited for. Every failure
// comes back under "Failed to traverse Git commit history".
Result<CommitSummary> collect_history(git_repository* repo, const InfoOptions& options);

}  // namespace rg::git

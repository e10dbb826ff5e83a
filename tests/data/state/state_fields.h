// The Pending and Size fields of a test repository, as a run computes them: a fresh library
// handle and one reading of the index for both; for Pending, the excludes file resolved as a
// run resolves it, with no home folder (only core.excludesFile can name one).
#pragma once

#include "data/objects/config_snapshot.h"
#include "data/state/excludes_file.h"
#include "data/state/index_file.h"
#include "data/state/pending.h"
#include "data/state/size.h"
#include "support/test_repo.h"

namespace rg::test {

inline Result<PendingInfo> pending_in(const TestRepo& repo) {
  git::Ptr<git_repository> handle = repo.open();
  RG_TRY(git::ConfigSnapshot config, git::ConfigSnapshot::of(handle.get()));
  const std::optional<std::string> excludes_file = git::resolve_excludes_file(
      config, [](const char*) { return std::optional<std::string>(); }, repo.path());
  return git::count_pending(handle.get(), excludes_file, git::read_repository_index(handle.get()));
}

inline SizeInfo size_in(const TestRepo& repo) {
  git::Ptr<git_repository> handle = repo.open();
  return index_size(git::read_repository_index(handle.get()), handle.get());
}

}  // namespace rg::test

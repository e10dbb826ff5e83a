// The Pending and Size fields of a test repository, as a run computes them: a fresh library
// handle and one reading of the index for both.
#pragma once

#include "data/state/index_file.h"
#include "data/state/pending.h"
#include "data/state/size.h"
#include "support/test_repo.h"

namespace rg::test {

inline Result<PendingInfo> pending_in(const TestRepo& repo) {
  git::Ptr<git_repository> handle = repo.open();
  return git::count_pending(handle.get(), std::nullopt, git::read_repository_index(handle.get()));
}

inline SizeInfo size_in(const TestRepo& repo) {
  git::Ptr<git_repository> handle = repo.open();
  return index_size(git::read_repository_index(handle.get()), handle.get());
}

}  // namespace rg::test

// What the Pending tests share: the field read from a test repository, the check of our counts
// against the expected ones and git's, and the repository most rows start from.
#pragma once

#include <gtest/gtest.h>

#include "git_status_oracle.h"
#include "state_fields.h"
#include "support/test_repo.h"

namespace rg::test {

inline PendingInfo pending_of(const TestRepo& repo) {
  auto pending = pending_in(repo);
  EXPECT_TRUE(pending.ok()) << (pending.ok() ? "" : pending.error().message());
  return pending.ok() ? *pending : PendingInfo{};
}

// Our counts are `expected`, and git's are the same.
inline void expect_counts(const TestRepo& repo, const PendingInfo& expected) {
  const PendingInfo ours = pending_of(repo);
  EXPECT_EQ(text(ours), text(expected));
  EXPECT_EQ(text(ours), text(git_pending(repo)));
}

// A repository with tracked files a.txt, b.txt, tool.sh and dir/c.txt, and a .gitignore for *.log.
inline TestRepo tracked_repo() {
  TestRepo repo;
  repo.write("a.txt", "a\n");
  repo.write("b.txt", "b\n");
  repo.write("tool.sh", "echo\n");
  repo.write("dir/c.txt", "c\n");
  repo.write(".gitignore", "*.log\n");
  repo.run({"add", "."});
  repo.run({"commit", "-q", "-m", "init"});
  return repo;
}

}  // namespace rg::test

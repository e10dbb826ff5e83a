#include "data/state/size.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "git_status_oracle.h"
#include "state_fields.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::git_size;
using test::TestRepo;

SizeInfo size_of(const TestRepo& repo) { return test::size_in(repo); }

TEST(IndexSize, SumsTheSizesTheIndexRecords) {
  TestRepo repo;
  repo.write("ten.txt", "0123456789");
  repo.write("dir/twenty.txt", "01234567890123456789");
  repo.run({"add", "."});
  SizeInfo size = size_of(repo);
  EXPECT_EQ(size.repo_size, 30u);
  EXPECT_EQ(size.file_count, 2u);

  // The work tree is not read: an unstaged change leaves the recorded sizes.
  repo.write("ten.txt", "much longer than ten bytes");
  size = size_of(repo);
  EXPECT_EQ(size.repo_size, 30u);
  EXPECT_EQ(size.repo_size, git_size(repo).repo_size);
}

TEST(IndexSize, CountsEveryStageOfAConflict) {
  TestRepo repo;
  repo.commit("f.txt", "base\n");
  repo.merge_with_conflict("f.txt");
  SizeInfo size = size_of(repo);
  EXPECT_EQ(size.file_count, 3u);
  EXPECT_EQ(size.file_count, git_size(repo).file_count);
  EXPECT_EQ(size.repo_size, git_size(repo).repo_size);
}

TEST(IndexSize, CountsASparseTreeDagByItsDistinctTrees) {
  // Every path below the sparse directory counts as a file of size 0, as git lists them, but
  // the 16,777,216 paths of 24 levels are never listed: each distinct tree is read once.
  const std::pair<int, uint64_t> cases[] = {{3, 9}, {24, 16'777'217}};
  for (const auto& [levels, files] : cases) {
    SCOPED_TRACE(levels);
    TestRepo repo;
    repo.make_sparse_tree_dag(levels);
    const SizeInfo size = size_of(repo);
    EXPECT_EQ(size.file_count, files);
    EXPECT_EQ(size.repo_size, 4u);  // top.txt alone records a size
    if (levels < 10) {
      EXPECT_EQ(size.file_count, git_size(repo).file_count);
      EXPECT_EQ(size.repo_size, git_size(repo).repo_size);
    }
  }
}

TEST(IndexSize, ATreeThatContainsItselfIsAnIndexWeCannotRead) {
  // Object ids are not checked against content when read: a loose tree stored under the id it
  // names as its own subtree leads back into itself.
  TestRepo repo;
  repo.make_sparse_tree_dag(1);
  const std::string self(40, '1');
  const std::string self_raw(20, '\x11');
  const std::string tree = repo.write_object("tree", "40000 x" + std::string(1, '\0') + self_raw);
  const std::filesystem::path objects = repo.path() / ".git/objects";
  std::filesystem::create_directories(objects / self.substr(0, 2));
  std::filesystem::copy_file(objects / tree.substr(0, 2) / tree.substr(2),
                             objects / self.substr(0, 2) / self.substr(2));
  repo.replace_id_in_index(repo.run({"rev-parse", "HEAD:d"}), self);
  const SizeInfo size = size_of(repo);
  EXPECT_EQ(size.repo_size, 0u);
  EXPECT_EQ(size.file_count, 0u);
}

TEST(IndexSize, AnIndexWeCannotReadIsEmpty) {
  TestRepo repo;
  repo.commit("a.txt", "abc");
  repo.add_index_extension("abcd");  // an unknown mandatory extension
  const SizeInfo size = size_of(repo);
  EXPECT_EQ(size.repo_size, 0u);
  EXPECT_EQ(size.file_count, 0u);
}

TEST(IndexSize, AMissingIndexIsEmpty) {
  TestRepo repo;
  repo.commit("a.txt", "abc");
  std::filesystem::remove(repo.path() / ".git/index");
  SizeInfo size = size_of(repo);
  EXPECT_EQ(size.repo_size, 0u);
  EXPECT_EQ(size.file_count, 0u);
}

}  // namespace
}  // namespace rg

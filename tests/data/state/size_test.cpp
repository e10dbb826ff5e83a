#include "data/state/size.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/test_repo.h"

namespace rg {
namespace {

using test::TestRepo;

SizeInfo size_of(const TestRepo& repo) { return index_size(repo.open().get()); }

// The sizes and entry count `git ls-files --debug` reports for the index.
SizeInfo git_size(const TestRepo& repo) {
  SizeInfo size;
  std::istringstream lines(repo.run({"ls-files", "--debug", "--stage"}));
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find("size: ");
    if (at != std::string::npos)
      size.repo_size += std::stoull(line.substr(at + 6));
    else if (!line.starts_with(" "))
      ++size.file_count;
  }
  return size;
}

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

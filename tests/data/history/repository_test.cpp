/*
 * Exercises open_repository and clone_handle on real repositories built with the git command in
 * temporary directories. Each fixture test starts with one repository and with the library cut off
 * from outside configuration; tests that need special formats build more beside it. A success is
 * checked through the work tree it reports, a refusal through its complete chain of error
 * messages, so a change of wording in the opening code shows up here.
 */
#include "data/history/repository.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg::git {
namespace {

namespace fs = std::filesystem;

class OpenRepository : public ::testing::Test {
 protected:
  // The repo member is constructed before SetUp runs, which is fine because building it uses the
  // git command and not the library that is configured here.
  void SetUp() override { test::isolate_git_library(); }
  test::TestRepo repo;
};

// Both sides of a comparison go through this, so a temporary directory reached by a symbolic link
// or a path with dot-dot parts does not cause a false mismatch.
std::string real_path(const fs::path& p) { return fs::weakly_canonical(p).string(); }

// Repository format 1 with one extension set.
void set_extension(const test::TestRepo& repo, const std::string& name, const std::string& value) {
  // The extension is written last because git itself may refuse to work in the repository once it
  // is set. Anything else a test needs from git has to happen before this call.
  repo.run_git({"config", "core.repositoryformatversion", "1"});
  repo.run_git({"config", "extensions." + name, value});
}

TEST_F(OpenRepository, FindsTheWorkTreeFromInsideIt) {
  repo.write("src/deep/file.txt", "x");
  repo.commit("initial", 1'700'000'000);
  // The last input walks down two levels and up two again, so it names the root itself. Even for
  // the .git directory the expected answer is the work tree around it.
  for (const fs::path& input : {repo.path(), repo.path() / "src/deep", repo.path() / ".git",
                                repo.path() / "src/deep/../.."}) {
    Result<OpenedRepository> opened = open_repository(input);
    ASSERT_TRUE(opened.ok()) << input << ": " << opened.error().message();
    EXPECT_EQ(real_path(opened->work_dir), real_path(repo.path())) << input;
  }
}

TEST_F(OpenRepository, ResolvesARelativeInputAgainstTheCurrentDirectory) {
  repo.write("sub/a", "x");
  fs::path before = fs::current_path();
  // The current directory belongs to the whole process. It is put back before the first ASSERT,
  // since a failing ASSERT leaves the test at once and later tests would then start inside a
  // deleted directory.
  fs::current_path(repo.path() / "sub");
  Result<OpenedRepository> opened = open_repository("../sub/.");
  fs::current_path(before);
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  EXPECT_EQ(real_path(opened->work_dir), real_path(repo.path()));
}

TEST_F(OpenRepository, RefusalsAndMissingPathsHaveTheirMessages) {
  test::TempDir outside;
  test::TempDir bare_dir;
  test::git(bare_dir.path(), {"init", "-q", "--bare", "b.git"});
  repo.write("file.txt", "x");
  test::TestRepo reftable;
  set_extension(reftable, "refstorage", "reftable");
  test::TestRepo other_storage;
  // Only the capital letter differs from the refused value above, yet this repository is expected
  // to open: the value is compared with regard to case.
  set_extension(other_storage, "refstorage", "Reftable");
  test::TestRepo sparse;  // a sparse checkout turns on the per-worktree configuration
  set_extension(sparse, "worktreeConfig", "true");
  // Extensions that only restrict writers (pruning, fetching) do not keep a reader out.
  test::TestRepo precious;
  set_extension(precious, "preciousObjects", "true");
  test::TestRepo partial;
  set_extension(partial, "partialClone", "origin");
  test::TestRepo sha256;  // object ids of another length: not readable here
  set_extension(sha256, "objectFormat", "sha256");

  struct Case {
    fs::path input;
    // Compared as a whole, outermost message first, so an added or dropped context level fails the
    // case too.
    std::vector<std::string> chain;  // empty: opens
  };
  std::string missing = (outside.path() / "missing").string();
  // The two paths that are not directories differ in form: an existing file gives one message with
  // single quotes, while a path that does not exist gives double quotes and the system error as a
  // second entry. The last input climbs above the root by its text alone.
  const Case cases[] = {
      {outside.path(),
       {"Could not find a git repository in \"" + outside.path().string() +
        "\" or in any of its parents"}},
      {bare_dir.path() / "b.git", {"please run repoglim inside of a non-bare git repository"}},
      {reftable.path(), {"reftable repositories are not yet supported"}},
      {other_storage.path(), {}},
      {sparse.path(), {}},
      {precious.path(), {}},
      {partial.path(), {}},
      {sha256.path(), {"unsupported extension name extensions.objectformat"}},
      {repo.path() / "file.txt",
       {"Failed to access a directory, or path is not a directory: '" +
        (repo.path() / "file.txt").string() + "'"}},
      {missing,
       {"Failed to access a directory, or path is not a directory: \"" + missing + "\"",
        "No such file or directory (os error 2)"}},
      {"/../../x", {"Relative path \"/../../x\" tries to reach beyond root filesystem"}},
  };
  for (const Case& c : cases) {
    Result<OpenedRepository> opened = open_repository(c.input);
    if (c.chain.empty()) {
      EXPECT_TRUE(opened.ok()) << c.input << ": " << opened.error().message();
    } else {
      // ASSERT, not EXPECT, because the next line reads an error that a successful result does not
      // hold.
      ASSERT_FALSE(opened.ok()) << c.input;
      EXPECT_EQ(opened.error().chain(), c.chain) << c.input;
    }
  }
}

TEST_F(OpenRepository, AcceptsARepositoryOfAnotherUser) {
  repo.commit("initial", 1'700'000'000);
  // The commit is made beforehand, as git may refuse to work in a repository owned by someone
  // else. An ordinary user cannot give files away, so the test is skipped without root.
  if (::chown(repo.path().c_str(), 65534, 65534) != 0 ||
      ::chown((repo.path() / ".git").c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "changing owners needs root";
  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  ::chown((repo.path() / ".git").c_str(), ::getuid(), ::getgid());
  ::chown(repo.path().c_str(), ::getuid(), ::getgid());
}

TEST_F(OpenRepository, CloneHandleOpensTheSameRepository) {
  repo.commit("initial", 1'700'000'000);
  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok());
  Result<Ptr<git_repository>> clone = clone_handle(opened->repo.get());
  ASSERT_TRUE(clone.ok()) << clone.error().message();
  // Two distinct handles must lead to the same .git directory; the strings compared belong to
  // their handles, which both stay alive here.
  EXPECT_NE(clone->get(), opened->repo.get());
  EXPECT_STREQ(git_repository_path(clone->get()), git_repository_path(opened->repo.get()));
}

}  // namespace
}  // namespace rg::git

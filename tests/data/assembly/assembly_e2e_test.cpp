// The repository-state facts through the program: options reach the assembly, the title's git
// is never taken from the repository.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"
#include "support/test_repo.h"

namespace rg {
namespace {

namespace fs = std::filesystem;

// One tagged commit, an identity in the repository's configuration and a remote.
struct Repo {
  test::TestRepo dir;
  Repo() {
    dir.run_git({"config", "user.name", "Config Person"});
    dir.run_git({"config", "user.email", "config@example.com"});
    dir.commit("a.txt", "a\n");
    dir.run_git({"tag", "v0.1"});
    dir.run_git({"remote", "add", "origin", "git@github.com:team/tool.git"});
  }
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(StateEndToEnd, UrlOptionsReachTheUrlField) {
  Repo repo;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-o", "json"}, R"("repoUrl": "git@github.com:team/tool.git")"},
      {{"-o", "json", "--http-url"}, R"("repoUrl": "https://github.com/team/tool.git")"},
  };
  for (const auto& [args, expected] : cases) {
    test::RunResult run = test::run_repoglim(args, repo.dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.out, expected)) << run.out;
    EXPECT_TRUE(contains(run.out, R"("repoName": "tool")")) << run.out;
    EXPECT_TRUE(contains(run.out, R"("version": "v0.1")")) << run.out;
  }
  test::git(repo.dir.path(), {"remote", "set-url", "origin", "https://me:s3cret@host/team/tool"});
  test::RunResult run = test::run_repoglim({"-o", "json"}, repo.dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(contains(run.out, R"("repoUrl": "https://me:redacted@host/team/tool")")) << run.out;
  EXPECT_FALSE(contains(run.out, "s3cret"));
  run = test::run_repoglim({"-o", "json", "--hide-token"}, repo.dir.path());
  EXPECT_TRUE(contains(run.out, R"("repoUrl": "https://host/team/tool")")) << run.out;
}

TEST(StateEndToEnd, TheTitlesGitIsNeverTheRepositorysOwn) {
  Repo repo;
  fs::path planted = repo.dir.write("git", "#!/bin/sh\ntouch planted-ran\necho planted\n");
  fs::permissions(planted, fs::perms::owner_all);
  std::string real_version = test::git(repo.dir.path(), {"--version"});
  std::erase(real_version, '\n');

  const char* system_path = std::getenv("PATH");
  std::string path = std::string(".::") + (system_path ? system_path : "/usr/bin:/bin");
  test::RunResult run = test::run_repoglim({"-o", "json"}, repo.dir.path(),
                                           {{"PATH", path}, {"GIT_COMMITTER_NAME", "Env Person"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(fs::exists(repo.dir.path() / "planted-ran"));
  EXPECT_TRUE(contains(run.out, R"("gitVersion": ")" + real_version + "\"")) << run.out;
  EXPECT_TRUE(contains(run.out, R"("gitUsername": "Env Person")")) << run.out;
}

TEST(StateEndToEnd, AnUnbornBranchFailsTheRunWithNothingPrinted) {
  test::TestRepo repo;
  test::RunResult run = test::run_repoglim({}, repo.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("Error: Failed to traverse Git commit history\n\nCaused by:\n"))
      << run.err;
}

}  // namespace
}  // namespace rg

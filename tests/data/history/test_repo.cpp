/*
 * Builds throwaway repositories by running the git command in a temporary directory, and points
 * the Git library away from outside configuration. Every helper works in the directory the object
 * owns, and commits get fixed dates so that tests can state exact times.
 */
#include "test_repo.h"

#include <git2.h>
#include <gtest/gtest.h>

#include "data/objects/git_lib.h"
#include "support/process.h"

namespace rg::test {

void isolate_git_library() {
  // The library must be initialised before its options can be set. A failing ASSERT returns from
  // this function only, not from the calling test.
  ASSERT_TRUE(git::init_library().ok());
  for (git_config_level_t level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG,
                                   GIT_CONFIG_LEVEL_GLOBAL, GIT_CONFIG_LEVEL_PROGRAMDATA})
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "/nonexistent-repoglim-config");
}

// Naming the branch makes the result independent of the user's default; tests check out main and
// expect refs/heads/main in messages.
TestRepo::TestRepo() : TestRepo({"-q", "-b", "main"}) {}

TestRepo::TestRepo(const std::vector<std::string>& init_args) {
  std::vector<std::string> args{"init"};
  args.insert(args.end(), init_args.begin(), init_args.end());
  run_git(args);
}

std::string TestRepo::run_git(const std::vector<std::string>& args,
                              const std::map<std::string, std::optional<std::string>>& env) const {
  return git(path(), args, env);
}

std::string TestRepo::commit(const std::string& message, int64_t seconds,
                             const Person& author) const {
  // The at sign marks raw seconds, as in "@1600000000 +0000"; without it git could read a small
  // number as a calendar date.
  std::string date = "@" + std::to_string(seconds) + " +0000";
  run_git({"add", "-A"});
  run_git({"commit", "-q", "--allow-empty", "--allow-empty-message", "--no-verify",
           "--cleanup=verbatim", "-m", message},
          {{"GIT_AUTHOR_NAME", author.name},
           {"GIT_AUTHOR_EMAIL", author.email},
           {"GIT_AUTHOR_DATE", date},
           {"GIT_COMMITTER_DATE", date}});
  // The newline is cut off so that the id can be pasted into a hand-written commit object.
  std::string id = run_git({"rev-parse", "HEAD"});
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

std::string TestRepo::write_object(const std::string& type, const std::string& content) const {
  RunSpec spec;
  spec.argv = {"git", "hash-object", "-t", type, "-w", "--literally", "--stdin"};
  spec.cwd = path();
  spec.stdin_text = content;
  RunResult written = run(spec);
  // A function that returns a value cannot use ASSERT, so a failure is recorded and the test goes
  // on.
  EXPECT_EQ(written.exit_code, 0) << written.err;
  return written.out.substr(0, 40);
}

}  // namespace rg::test

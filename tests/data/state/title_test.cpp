#include "data/state/title.h"

#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <map>

#include "data/objects/config_snapshot.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::TestRepo;
namespace fs = std::filesystem;

// The returned function owns its copy of the map, so it can outlive the argument. A name that is
// absent gives nullopt, which is distinct from a variable set to an empty string.
git::EnvLookup fixed_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(GitUserName, NeedsACompleteCommitterIdentity) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> config;
    std::map<std::string, std::string> env;
    const char* expected;
  };
  const Case cases[] = {
      {"nothing configured", {}, {}, ""},
      {"user name and email", {{"user.name", "Ada"}, {"user.email", "a@x"}}, {}, "Ada"},
      {"name without email", {{"user.name", "Ada"}}, {}, ""},
      {"committer settings first",
       {{"user.name", "Ada"}, {"user.email", "a@x"}, {"committer.name", "Cy"}},
       {},
       "Cy"},
      {"environment first",
       {{"user.name", "Ada"}, {"user.email", "a@x"}},
       {{"GIT_COMMITTER_NAME", "Env Name"}},
       "Env Name"},
      {"email from the environment",
       {{"user.name", "Ada"}},
       {{"GIT_COMMITTER_EMAIL", "e@x"}},
       "Ada"},
      {"empty environment value falls through",
       {{"user.name", "Ada"}, {"user.email", "a@x"}},
       {{"GIT_COMMITTER_NAME", ""}},
       "Ada"},
      {"author settings are not the committer's",
       {{"author.name", "Au"}, {"author.email", "au@x"}},
       {},
       ""},
      {"invalid UTF-8",
       {{"user.name",
         "A\xff"
         "da"},
        {"user.email", "a@x"}},
       {},
       "A\xEF\xBF\xBD"
       "da"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRepo repo;
    for (const auto& [key, value] : c.config) repo.run({"config", key, value});
    auto handle = repo.open();
    auto config = git::ConfigSnapshot::of(handle.get());
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(git::git_user_name(*config, fixed_env(c.env)), c.expected);
  }
}

// A folder holding an executable "git" script with `body`.
fs::path fake_git(const test::TempDir& dir, const std::string& folder, const std::string& body) {
  fs::path script = dir.write(folder + "/git", "#!/bin/sh\n" + body);
  // The search accepts only executable files, and running the script needs the bit too.
  fs::permissions(script, fs::perms::owner_all);
  return script.parent_path();
}

TEST(FindGitProgram, SkipsEmptyAndRelativeEntries) {
  test::TempDir dir;
  fs::path good = fake_git(dir, "good", "echo good\n");
  fs::path other = fake_git(dir, "other", "echo other\n");
  dir.write("plain/git", "not executable");
  fs::create_directories(dir.path() / "folder/git");  // a directory named git
  const std::string plain = (dir.path() / "plain").string();
  const std::string folder = (dir.path() / "folder").string();
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());  // so that relative entries would find the scripts

  // In "::.:good:./good" each entry is empty or relative, so nothing is found although good/git
  // exists below the current folder. The fourth list passes over an empty entry, a file without
  // the execute bit, a directory named git and another empty entry, then takes good because it
  // stands before other.
  const std::pair<std::string, std::optional<fs::path>> cases[] = {
      {"", std::nullopt},
      {"::.:good:./good", std::nullopt},
      {"good:" + other.string(), other / "git"},
      {":" + plain + ":" + folder + "::" + good.string() + ":" + other.string(), good / "git"},
      {"/nonexistent", std::nullopt},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(git::find_git_program(path), expected) << path;
  fs::current_path(previous);
}

TEST(GitVersionText, KeepsStandardOutputWithoutLineFeeds) {
  test::TempDir dir;
  // Line feeds are dropped wherever they stand while a carriage return stays, so "two\nlines\r\n"
  // gives "twolines\r". Standard error is not captured, and exit status 3 does not discard the
  // text. The third script shows that standard input is at its end, and the last that the single
  // argument is --version.
  const std::pair<const char*, const char*> cases[] = {
      {"echo 'git version 2.39.5'\n", "git version 2.39.5"},
      {"printf 'two\\nlines\\r\\n'\necho noise >&2\nexit 3\n", "twolines\r"},
      {"read line && echo \"read: $line\" || echo 'no input'\n", "no input"},
      {"printf 'bad \\377 byte'\n", "bad \xEF\xBF\xBD byte"},
      {"echo \"$1\"\n", "--version"},
  };
  int i = 0;
  for (const auto& [body, expected] : cases) {
    fs::path folder = fake_git(dir, "case" + std::to_string(i++), body);
    EXPECT_EQ(git::git_version_text(folder / "git"), expected) << body;
  }
  // A program that cannot be started gives an empty text, not an error.
  EXPECT_EQ(git::git_version_text(dir.path() / "missing/git"), "");
  dir.write("noexec/git", "no shebang, no exec bit");
  EXPECT_EQ(git::git_version_text(dir.path() / "noexec/git"), "");
}

TEST(GitVersionText, TheChildGetsTheDefaultSigpipeBack) {
  test::TempDir dir;
  // SigIgn in /proc is a hexadecimal mask in which signal n has bit n-1. SIGPIPE is 13, so its bit
  // is 12, which is 0x1000.
  fs::path folder = fake_git(dir, "sig",
                             "ign=$(awk '/SigIgn/{print $2}' /proc/$$/status)\n"
                             "if [ $(( 0x$ign & 0x1000 )) -ne 0 ]; then echo ignored; "
                             "else echo default; fi\n");
  // An ignored signal stays ignored across exec, so without a reset in the child the script would
  // print "ignored".
  auto previous = std::signal(SIGPIPE, SIG_IGN);  // as the program runs
  std::string text = git::git_version_text(folder / "git");
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(text, "default");
}

TEST(BuildTitle, UsesTheConfiguredNameAndTheGitOnThePath) {
  TestRepo repo;
  repo.run({"config", "user.name", "Ada Tester"});
  repo.run({"config", "user.email", "ada@example.com"});
  test::TempDir dir;
  fs::path folder = fake_git(dir, "bin", "echo 'git version 0.0.1'\n");
  auto handle = repo.open();
  Title title = build_title(handle.get(), fixed_env({{"PATH", folder.string()}}));
  EXPECT_EQ(title.git_username, "Ada Tester");
  EXPECT_EQ(title.git_version, "git version 0.0.1");

  title = build_title(handle.get(), fixed_env({}));
  EXPECT_EQ(title.git_username, "Ada Tester");
  EXPECT_EQ(title.git_version, "");
}

}  // namespace
}  // namespace rg

/*
 * Checks how resolve_excludes_file finds the path of the user's ignore file from
 * core.excludesFile, or from its defaults when the key is not set. Each check sets up a real
 * repository's configuration, then calls resolve(), which opens the repository, takes a snapshot
 * of the configuration and passes it on with a made-up environment. The value may come from the
 * repository, an included file, or the global or system level.
 */
#include "data/state/excludes_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "data/objects/config_snapshot.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg::git {
namespace {

using test::TestRepo;
namespace fs = std::filesystem;

// The returned function owns its copy of the variables, so it can outlive the argument. A variable
// that is not in the map gives no value, while one set to an empty text gives that text, a
// difference the table below relies on.
EnvLookup fixed_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::optional<std::string> resolve(const TestRepo& repo, const EnvLookup& env) {
  Ptr<git_repository> handle = repo.open();
  auto config = ConfigSnapshot::of(handle.get());
  // The failure is recorded before returning, because no value is also a right answer for some
  // rows and would otherwise pass unseen.
  EXPECT_TRUE(config.ok());
  if (!config.ok()) return std::nullopt;
  return resolve_excludes_file(*config, env, repo.path());
}

TEST(ExcludesFile, ValueAndDefaultsAsGitResolvesThem) {
  struct Case {
    const char* what;
    std::optional<std::string> value;  // core.excludesFile in the repository's configuration
    std::map<std::string, std::string> env;
    std::optional<std::string> expected;  // "@" stands for the work-tree root
  };
  // No value means the key is not written and the defaults apply: XDG_CONFIG_HOME first, then
  // .config under HOME, with an empty XDG_CONFIG_HOME treated as unset. An empty value is
  // different: the key is set, so there is no file even though both defaults are at hand. In ~root
  // the folder comes from that user's account and not from HOME.
  const Case cases[] = {
      {"absolute", "/etc/ignores", {{"HOME", "/h"}}, "/etc/ignores"},
      {"home", "~/ignores", {{"HOME", "/h"}}, "/h/ignores"},
      {"home alone", "~", {{"HOME", "/h"}}, "/h"},
      {"home unset", "~/ignores", {}, std::nullopt},
      {"named user", "~root/ignores", {{"HOME", "/h"}}, "/root/ignores"},
      {"unknown user", "~no-such-user-here/x", {{"HOME", "/h"}}, std::nullopt},
      {"relative to the work tree", "conf/ignores", {{"HOME", "/h"}}, "@/conf/ignores"},
      {"empty value: no file at all",
       "",
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/x"}},
       std::nullopt},
      {"default under XDG_CONFIG_HOME",
       std::nullopt,
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/x"}},
       "/x/git/ignore"},
      {"empty XDG_CONFIG_HOME",
       std::nullopt,
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}},
       "/h/.config/git/ignore"},
      {"default under HOME", std::nullopt, {{"HOME", "/h"}}, "/h/.config/git/ignore"},
      {"neither variable", std::nullopt, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    TestRepo repo;
    if (c.value) repo.run({"config", "core.excludesFile", *c.value});
    std::optional<std::string> expected = c.expected;
    // The root is a new temporary folder for each row, so the table cannot name it. For
    // @/conf/ignores the first character gives way to the root's path.
    if (expected && expected->starts_with("@"))
      expected = repo.path().string() + expected->substr(1);
    EXPECT_EQ(resolve(repo, fixed_env(c.env)), expected) << c.what;
  }
}

TEST(ExcludesFile, SeenThroughAnInclude) {
  TestRepo repo;
  test::TempDir elsewhere;
  fs::path included =
      elsewhere.write("extra.gitconfig", "[core]\n\texcludesFile = ~/from-include\n");
  repo.run({"config", "include.path", included.string()});
  // The value comes from a file outside the repository, and its ~ is still expanded with the HOME
  // handed in.
  EXPECT_EQ(resolve(repo, fixed_env({{"HOME", "/h"}})), "/h/from-include");
}

// The user's and the system's configuration, found where the library looks for them (HOME and
// the system folder pointed at temporary folders here); the repository's own value wins.
TEST(ExcludesFile, SeenInTheGlobalAndSystemConfiguration) {
  // Static, so that the folder outlives the test: the search path is a setting of the whole
  // process and goes on pointing here.
  static test::TempDir empty;  // where the library looks again once the test is done
  for (int level : {GIT_CONFIG_LEVEL_GLOBAL, GIT_CONFIG_LEVEL_SYSTEM}) {
    TestRepo repo;
    test::TempDir home;
    const char* name = level == GIT_CONFIG_LEVEL_GLOBAL ? ".gitconfig" : "gitconfig";
    home.write(name, "[core]\n\texcludesFile = ~/user-ignores\n");
    // Must come before resolve(), which opens the repository and so loads the configuration from
    // this folder.
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, home.path().c_str());
    const EnvLookup env = fixed_env({{"HOME", home.path().string()}});
    EXPECT_EQ(resolve(repo, env), (home.path() / "user-ignores").string()) << level;
    repo.run({"config", "core.excludesFile", "/repo/wins"});
    // resolve() opens the repository again, so it sees the value just written.
    EXPECT_EQ(resolve(repo, env), "/repo/wins") << level;
    // Done before home is removed at the end of the turn, so the library is not left with a folder
    // that is gone. The checks above are EXPECTs, which lets a failed one still reach this line.
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, empty.path().c_str());
  }
}

}  // namespace
}  // namespace rg::git

// The user's Git excludes file through the program: wherever git would find it, the statistics
// walk honours it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg {
namespace {

TEST(ExcludesFileEndToEnd, TheStatisticsHonourTheExcludesFileWhereverGitFindsIt) {
  struct Case {
    const char* what;
    const char* repository_config;  // core.excludesFile in the repository, or null
    const char* home_file;          // written below HOME, or null
    const char* home_text;
  };
  const Case cases[] = {
      {"repository configuration", "~/mine", "mine", "generated.c\n"},
      {"global configuration", nullptr, ".gitconfig", "[core]\n\texcludesFile = ~/mine\n"},
      {"default under XDG_CONFIG_HOME", nullptr, "xdg/git/ignore", "generated.c\n"},
  };
  for (const Case& c : cases) {
    test::TempDir home;
    test::TestRepo repo;
    repo.commit("main.c", "int main(void) {\n  return 0;\n}\n");
    repo.write("generated.c", "int a;\nint b;\nint c;\nint d;\n");
    if (c.repository_config) repo.run_git({"config", "core.excludesFile", c.repository_config});
    home.write(c.home_file, c.home_text);
    if (std::string(c.home_file) == ".gitconfig") home.write("mine", "generated.c\n");

    test::RunResult run = test::run_repoglim({"-o", "json"}, repo.path(),
                                             {{"HOME", home.path().string()},
                                              {"XDG_CONFIG_HOME", (home.path() / "xdg").string()},
                                              {"GIT_CONFIG_GLOBAL", std::nullopt}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find(R"("linesOfCode": 3)"), std::string::npos) << c.what << "\n" << run.out;
  }
}

}  // namespace
}  // namespace rg

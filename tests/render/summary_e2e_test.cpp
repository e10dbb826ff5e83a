// The summary of a real repository, printed by the built program.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

using test::git;

// The built program in `cwd` with the user's files and terminal kept out: HOME, the
// configuration folder and the global Git configuration point into an empty folder, COLORTERM
// is unset. (The support library's run_repoglim is built without REPOGLIM_BINARY.)
test::RunResult run_program(const std::vector<std::string>& args,
                            const std::filesystem::path& cwd) {
  static test::TempDir home;
  test::RunSpec spec;
  spec.argv = {REPOGLIM_BINARY};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.cwd = cwd;
  spec.env = {{"HOME", home.path().string()},
              {"XDG_CONFIG_HOME", (home.path() / "config").string()},
              {"COLORTERM", std::nullopt},
              {"GIT_CONFIG_GLOBAL", (home.path() / "gitconfig").string()},
              {"GIT_CONFIG_NOSYSTEM", "1"}};
  return test::run(spec);
}

// A repository of two commits with a tag, a remote and an identity, made in `dir`.
void make_repository(const test::TempDir& dir) {
  const auto& repo = dir.path();
  git(repo, {"init", "-q", "-b", "main"});
  git(repo, {"config", "user.name", "Ada Tester"});
  git(repo, {"config", "user.email", "ada@example.com"});
  git(repo, {"remote", "add", "origin", "https://example.org/team/glimmer.git"});
  dir.write("src/main.c", "int main(void) { return 0; }\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "first"});
  git(repo, {"tag", "v1.0"});
  dir.write("src/main.c", "int main(void) {\n  return 0;\n}\n");
  dir.write("README.md", "# glimmer\n");
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "second"});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The line holding `needle`, with everything before it (the logo and the gap) cut off.
std::string line_from(const std::vector<std::string>& lines, const std::string& needle) {
  for (const std::string& line : lines) {
    const size_t at = line.find(needle);
    if (at != std::string::npos) return line.substr(at);
  }
  return {};
}

std::string trim_right(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(SummaryEndToEnd, RealRepositoryShowsTitleUnderlineAndFields) {
  test::TempDir dir;
  make_repository(dir);
  test::RunSpec version;
  version.argv = {"git", "--version"};
  std::string git_version = test::run(version).out;
  while (!git_version.empty() && git_version.back() == '\n') git_version.pop_back();

  const test::RunResult result = run_program({"--iso-time"}, dir.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ASSERT_TRUE(result.out.starts_with("\x1b[?7l")) << result.out;
  ASSERT_TRUE(result.out.ends_with("\x1b[?7h")) << result.out;

  const std::vector<std::string> lines = lines_of(test::strip_ansi(result.out));
  const std::string title = "Ada Tester ~ " + git_version;
  EXPECT_EQ(trim_right(line_from(lines, title)), title) << result.out;
  EXPECT_EQ(trim_right(line_from(lines, std::string(title.size(), '-'))),
            std::string(title.size(), '-'));

  // Fields whose value this repository fixes; the others only need their key.
  const std::string expected[] = {
      "Project: glimmer (1 tag)",
      "HEAD: ",
      "Version: v1.0",
      "Unreleased: 1 commit",
      "Created: 2024-01-02T03:04:05Z",
      "Author: 100% Ada Tester 2",
      "Last change: 2024-01-02T03:04:05Z",
      "Activity: ",
      "URL: https://example.org/team/glimmer.git",
      "Commits: 2",
      "Churn (",
      "Size: ",
  };
  for (const std::string& field : expected) {
    EXPECT_TRUE(line_from(lines, field).starts_with(field)) << field << "\n" << result.out;
  }
  // Hidden: nothing pending, a single contributor, no licence, no dependencies.
  for (const char* key : {"Pending:", "Contributors:", "License:", "Dependencies:"}) {
    EXPECT_EQ(line_from(lines, key), "") << key;
  }
}

TEST(SummaryEndToEnd, PictureAndOutputChoices) {
  test::TempDir dir;
  make_repository(dir);
  const std::string missing = (dir.path() / "nothing.png").string();
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const Row rows[] = {
      {{"--image", missing},
       1,
       "Error: Could not load the image file at '" + missing +
           "'\n\nCaused by:\n    No such file or directory (os error 2)\n"},
      {{"--image", missing, "-o", "json"},
       1,
       "Error: Could not load the image file at '" + missing +
           "'\n\nCaused by:\n    No such file or directory (os error 2)\n"},
      {{"--no-art", "--no-color-palette", "--no-title"}, 0, ""},
  };
  for (const Row& row : rows) {
    const test::RunResult result = run_program(row.args, dir.path());
    EXPECT_EQ(result.exit_code, row.exit_code) << row.args.at(0);
    EXPECT_EQ(result.err, row.err);
    if (row.exit_code != 0) {
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(SummaryEndToEnd, JsonOutputIsADocument) {
  test::TempDir dir;
  make_repository(dir);
  const test::RunResult result = run_program({"-o", "json"}, dir.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("{\n")) << result.out;
  EXPECT_TRUE(result.out.ends_with("}")) << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace rg

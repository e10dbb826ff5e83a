// The summary of a real repository, printed by the built program.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/test_repo.h"

namespace rg {
namespace {

// A repository of two commits with a tag, a remote and an identity.
test::TestRepo make_repository() {
  test::TestRepo repo;
  repo.run_git({"config", "user.name", "Ada Tester"});
  repo.run_git({"config", "user.email", "ada@example.com"});
  // The expected fields repeat this remote and the name set above, so a change to either must be
  // made in the expected list too.
  repo.run_git({"remote", "add", "origin", "https://example.org/team/glimmer.git"});
  repo.write("src/main.c", "int main(void) { return 0; }\n");
  // Both commits carry the same fixture date, which is why Created and Last change are expected to
  // show the same time.
  repo.commit("first", test::kFixtureDate);
  // The tag sits between the two commits, so exactly one commit follows it: the summary must say
  // "Unreleased: 1 commit" beside "Commits: 2".
  repo.run_git({"tag", "v1.0"});
  repo.write("src/main.c", "int main(void) {\n  return 0;\n}\n");
  repo.write("README.md", "# glimmer\n");
  repo.commit("second", test::kFixtureDate);
  return repo;
}

// Splits at line feeds and drops them. Text ending in a line feed yields a last empty line, and
// empty text yields one empty line: "a\n" gives "a" and "".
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
  // The first line with a match wins. A missing needle gives an empty string, which the callers
  // rely on to tell that a field is absent.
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
  const test::TestRepo repo = make_repository();
  test::RunSpec version;
  version.argv = {"git", "--version"};
  // The command's output ends in a line feed, which would keep the title built from it from
  // matching within a single line.
  std::string git_version = test::run(version).out;
  while (!git_version.empty() && git_version.back() == '\n') git_version.pop_back();

  const test::RunResult result = test::run_repoglim({"--iso-time"}, repo.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The output starts by turning the terminal's automatic line wrap off and must end by turning it
  // on again, or the user's shell would be left without wrapping.
  ASSERT_TRUE(result.out.starts_with("\x1b[?7l")) << result.out;
  ASSERT_TRUE(result.out.ends_with("\x1b[?7h")) << result.out;

  const std::vector<std::string> lines = lines_of(test::strip_ansi(result.out));
  const std::string title = "Ada Tester ~ " + git_version;
  EXPECT_EQ(trim_right(line_from(lines, title)), title) << result.out;
  // The search also matches inside a longer run of dashes, but the comparison then fails, so the
  // underline must be exactly as long as the title.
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
    // An absent field comes back empty and fails here. Only the beginning is compared, so
    // "Commits: 20" would pass for "Commits: 2".
    EXPECT_TRUE(line_from(lines, field).starts_with(field)) << field << "\n" << result.out;
  }
  // Hidden: nothing pending, a single contributor, no licence, no dependencies.
  for (const char* key : {"Pending:", "Contributors:", "License:", "Dependencies:"}) {
    EXPECT_EQ(line_from(lines, key), "") << key;
  }
}

TEST(SummaryEndToEnd, PictureAndOutputChoices) {
  const test::TestRepo repo = make_repository();
  const std::string missing = (repo.path() / "nothing.png").string();
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // A missing image must fail the run even with JSON output; the last row only checks that the
  // switches are accepted without an error message.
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
    const test::RunResult result = test::run_repoglim(row.args, repo.path());
    EXPECT_EQ(result.exit_code, row.exit_code) << row.args.at(0);
    EXPECT_EQ(result.err, row.err);
    // A failed run must leave standard output empty, with no partial summary before the error.
    if (row.exit_code != 0) {
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(SummaryEndToEnd, JsonOutputIsADocument) {
  const test::TestRepo repo = make_repository();
  const test::RunResult result = test::run_repoglim({"-o", "json"}, repo.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("{\n")) << result.out;
  EXPECT_TRUE(result.out.ends_with("}")) << result.out;
  // No escape byte may appear, which also rules out the line wrap switches that enclose the text
  // summary.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace rg

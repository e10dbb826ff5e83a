// The facts that come from the manifest and the language statistics, end to end.
#include <gtest/gtest.h>

#include "model/language.h"
#include "support/process.h"
#include "support/test_repo.h"

namespace rg {
namespace {

// The first line of a logo as drawn: its colour markers removed.
std::string first_logo_line(Language language) {
  std::string_view logo = logo_text(language);
  std::string line(logo.substr(0, logo.find('\n')));
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '{' && i + 2 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9' &&
        line[i + 2] == '}') {
      i += 2;
      continue;
    }
    out += line[i];
  }
  // The summary trims the logo's common indentation and trailing blanks.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.substr(std::min(out.find_first_not_of(' '), out.size()));
}

TEST(SummaryFacts, ManifestAndStatisticsReachTheSummary) {
  test::TestRepo repo;
  repo.write("package.json", R"({"name":"demo","description":"A small demo","version":"2.1.0",)"
                             R"("dependencies":{"a":"1","b":"2"}})");
  repo.write("src/main.rs", "fn main() {\n    // greet\n    println!(\"hi\");\n}\n");
  repo.write("src/lib.rs", "pub fn f() {}\n");
  repo.write("web/index.html", "<p>\n<script>\nlet a = 1;\n</script>\n</p>\n");
  repo.commit("first", test::kFixtureDate);

  auto run = test::run_repoglim({}, repo.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string text = test::strip_ansi(run.out);
  for (const char* expected :
       {"Description: A small demo", "Version: 2.1.0", "Dependencies: 2 (Npm)", "Rust (44.4 %)",
        "HTML (55.6 %)", "Lines of code: 9"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The dominant language's logo is drawn: HTML has the most lines here.
  EXPECT_NE(text.find(first_logo_line(Language::Html)), std::string::npos) << text;
}

TEST(SummaryFacts, BrokenManifestIsPassedOverForTheNext) {
  test::TestRepo repo;
  repo.write("Cargo.toml", "[package]\nname = \"c\"\nversion = \"1.2\"\n");  // not SemVer
  repo.write("package.json", "{\"description\":\"from npm\"}");
  repo.commit("first", test::kFixtureDate);
  auto run = test::run_repoglim({"--no-art"}, repo.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(test::strip_ansi(run.out).find("Description: from npm"), std::string::npos);
}

}  // namespace
}  // namespace rg

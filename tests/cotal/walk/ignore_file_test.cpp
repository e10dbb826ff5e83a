#include "cotal/ignore.h"

#include <gtest/gtest.h>

namespace cotal {
namespace {

using Verdict = IgnoreVerdict;

struct Case {
  const char* path;
  bool is_dir;
  Verdict verdict;
};

void check(std::string_view text, const std::vector<Case>& cases) {
  IgnoreFile file = IgnoreFile::parse(text);
  for (const Case& c : cases) {
    std::string_view path = c.path;
    std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    EXPECT_EQ(file.match(path, name, c.is_dir), c.verdict) << text << " | " << c.path;
  }
}

TEST(IgnoreFile, LastMatchingLineDecides) {
  check("*.log\n!keep.log\n", {{"a.log", false, Verdict::Ignore},
                               {"keep.log", false, Verdict::Include},
                               {"x/keep.log", false, Verdict::Include},
                               {"a.txt", false, Verdict::None}});
  check("!keep.log\n*.log\n", {{"keep.log", false, Verdict::Ignore}});
}

TEST(IgnoreFile, CommentsEscapesAndTrailingSpaces) {
  check("# comment\n\\#hash\n\\!bang\nspace\\ \ntrail   \n",
        {{"# comment", false, Verdict::None},
         {"#hash", false, Verdict::Ignore},
         {"!bang", false, Verdict::Ignore},
         {"space ", false, Verdict::Ignore},
         {"trail", false, Verdict::Ignore},
         {"trail   ", false, Verdict::None}});
}

TEST(IgnoreFile, AnchoringAndFolders) {
  check("/root.txt\nsub/file\nbuild/\n",
        {{"root.txt", false, Verdict::Ignore},
         {"a/root.txt", false, Verdict::None},
         {"sub/file", false, Verdict::Ignore},
         {"x/sub/file", false, Verdict::None},
         {"build", true, Verdict::Ignore},
         {"build", false, Verdict::None},
         {"deep/build", true, Verdict::Ignore}});
}

TEST(IgnoreFile, CrLfLinesAndLiteralFastPathKeepOrder) {
  check("big\r\n*.tmp\r\n!big\r\n", {{"big", false, Verdict::Include}});
  check("!x.tmp\n*.tmp\nx.tmp\n", {{"x.tmp", false, Verdict::Ignore}});
  check("x.tmp\n!*.tmp\n", {{"x.tmp", false, Verdict::Include}});
}

TEST(IgnoreFile, HundredThousandNamesStayFast) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "file" + std::to_string(i) + ".txt\n";
  IgnoreFile file = IgnoreFile::parse(text);
  for (int i = 0; i < 20000; ++i)
    EXPECT_EQ(file.match("d/other.txt", "other.txt", false), Verdict::None);
  EXPECT_EQ(file.match("d/file99999.txt", "file99999.txt", false), Verdict::Ignore);
}

}  // namespace
}  // namespace cotal

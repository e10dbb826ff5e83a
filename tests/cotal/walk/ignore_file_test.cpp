/*
 * Follows ignore patterns from text to verdict, and checks which paths can be read as an ignore
 * file. The pattern tests go through check, which parses a text once and asks for a verdict on
 * each listed path, so they need no files on disk. The remaining tests call read on real paths of
 * several kinds, and match against a very long list of plain names.
 */
#include "cotal/ignore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace cotal {
namespace {

using Verdict = IgnoreVerdict;

// The path is relative, without a leading slash, and is_dir is stated by the case rather than
// looked up. Verdict::None means that no line matched, which differs from Include, where a "!"
// line had the last word.
struct Case {
  const char* path;
  bool is_dir;
  Verdict verdict;
};

void check(std::string_view text, const std::vector<Case>& cases) {
  IgnoreFile file = IgnoreFile::parse(text);
  for (const Case& c : cases) {
    std::string_view path = c.path;
    // The name is what follows the last slash: "x/keep.log" gives "keep.log", and a path without a
    // slash is its own name. match takes both, so they must belong together.
    std::string_view name =
        path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    EXPECT_EQ(file.match(path, name, c.is_dir), c.verdict) << text << " | " << c.path;
  }
}

TEST(IgnoreFile, LastMatchingLineDecides) {
  // keep.log fits both lines, so swapping them flips the verdict. A pattern without a slash
  // applies at any depth, hence x/keep.log.
  check("*.log\n!keep.log\n", {{"a.log", false, Verdict::Ignore},
                               {"keep.log", false, Verdict::Include},
                               {"x/keep.log", false, Verdict::Include},
                               {"a.txt", false, Verdict::None}});
  check("!keep.log\n*.log\n", {{"keep.log", false, Verdict::Ignore}});
}

TEST(IgnoreFile, CommentsEscapesAndTrailingSpaces) {
  // The comment line yields no pattern, so even a file with exactly that name gets None. An
  // escaped trailing blank stays in the pattern, while the three plain ones after "trail" are
  // dropped.
  check("# comment\n\\#hash\n\\!bang\nspace\\ \ntrail   \n", {{"# comment", false, Verdict::None},
                                                              {"#hash", false, Verdict::Ignore},
                                                              {"!bang", false, Verdict::Ignore},
                                                              {"space ", false, Verdict::Ignore},
                                                              {"trail", false, Verdict::Ignore},
                                                              {"trail   ", false, Verdict::None}});
}

TEST(IgnoreFile, AnchoringAndFolders) {
  // A slash at the start or in the middle ties a pattern to the top folder. One at the end does
  // not: "build/" still matches deep/build, but only as a folder.
  check("/root.txt\nsub/file\nbuild/\n", {{"root.txt", false, Verdict::Ignore},
                                          {"a/root.txt", false, Verdict::None},
                                          {"sub/file", false, Verdict::Ignore},
                                          {"x/sub/file", false, Verdict::None},
                                          {"build", true, Verdict::Ignore},
                                          {"build", false, Verdict::None},
                                          {"deep/build", true, Verdict::Ignore}});
}

TEST(IgnoreFile, CrLfLinesAndLiteralFastPathKeepOrder) {
  // If the carriage return stayed in the pattern, "big" would match neither of its lines and the
  // verdict would be None.
  check("big\r\n*.tmp\r\n!big\r\n", {{"big", false, Verdict::Include}});
  // Plain names and wildcards must be weighed by line position, whichever kind is looked up first.
  // Here the plain name on the last line wins; in the next check the later wildcard overrides it.
  check("!x.tmp\n*.tmp\nx.tmp\n", {{"x.tmp", false, Verdict::Ignore}});
  check("x.tmp\n!*.tmp\n", {{"x.tmp", false, Verdict::Include}});
}

TEST(IgnoreFile, ByteOrderMarkAtTheStartIsSkipped) {
  // With the mark left in, the pattern would begin with those three bytes and a.log would get
  // None.
  check("\xEF\xBB\xBF*.log\n", {{"a.log", false, Verdict::Ignore}});
  check("\xEF\xBB\xBF!keep\nkeep\n", {{"keep", false, Verdict::Ignore}});
  // Only at the start of the file: elsewhere the bytes are part of the pattern.
  check("a\n\xEF\xBB\xBF*.log\n", {{"a.log", false, Verdict::None}});
}

TEST(IgnoreFile, ReadsOnlyRegularFiles) {
  namespace fs = std::filesystem;
  rg::test::TempDir dir;
  fs::path regular = dir.write("regular", "*.log\n");
  fs::path link = dir.path() / "link";
  fs::create_symlink(regular, link);
  fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it for reading would block

  struct Row {
    fs::path path;
    bool follow_link;
    bool read;
  };
  // The same link is read or refused depending on follow_link alone. The pipe, the folder and the
  // missing path are refused even with it set, and all refusals come back as an empty optional.
  const Row rows[] = {{regular, false, true},    {link, true, true},
                      {link, false, false},      {fifo, true, false},
                      {dir.path(), true, false}, {dir.path() / "missing", true, false}};
  for (const Row& row : rows) {
    std::optional<IgnoreFile> file = IgnoreFile::read(row.path.string(), row.follow_link);
    EXPECT_EQ(file.has_value(), row.read) << row.path << " " << row.follow_link;
    if (file) {
      // Also shows that reading through the link yields the target's patterns.
      EXPECT_EQ(file->match("a.log", "a.log", false), Verdict::Ignore);
    }
  }
}

TEST(IgnoreFile, HundredThousandNamesStayFast) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "file" + std::to_string(i) + ".txt\n";
  IgnoreFile file = IgnoreFile::parse(text);
  // No line matches this name, so a scan could never stop early: 20,000 lookups over 100,000 lines
  // would be two billion comparisons.
  for (int i = 0; i < 20000; ++i)
    EXPECT_EQ(file.match("d/other.txt", "other.txt", false), Verdict::None);
  // The last name added must still be found, by its name alone, inside a folder.
  EXPECT_EQ(file.match("d/file99999.txt", "file99999.txt", false), Verdict::Ignore);
}

}  // namespace
}  // namespace cotal

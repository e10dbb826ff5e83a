/*
 * Runs collect_language_stats over small temporary work trees and checks which files it counts,
 * how many lines it finds and which language they go to. Tree writes the files, builds the request
 * and folds the answer into a map, so a test first writes its files, then calls stats() and
 * compares the map with an expected one. An answer without a value becomes an empty map. Tests
 * that must see the missing value itself, or set the stop flag, build the request by hand.
 */
#include "data/language_stats.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>

#include "support/temp_dir.h"

namespace rg {
namespace {

namespace fs = std::filesystem;

// A work tree with a .git folder, so Git's ignore sources apply as in a repository.
struct Tree {
  test::TempDir dir;
  Tree() { dir.write(".git/HEAD", "ref: refs/heads/main\n"); }
  void write(std::string_view path, std::string_view text) { dir.write(path, text); }
  // Order and emptiness are checked in here because the map loses both: a result that is present
  // must hold at least one language, in falling order of lines, with ties allowed. EXPECT is used
  // since an ASSERT cannot leave a function that returns a value.
  std::map<Language, uint64_t> stats(std::vector<LanguageKind> kinds = {LanguageKind::Programming,
                                                                        LanguageKind::Markup},
                                     std::vector<std::string> excluded = {}, bool hidden = false) {
    auto lines = collect_language_stats(LanguageStatsRequest{
        dir.path().string(), std::move(excluded), std::move(kinds), hidden, {}});
    std::map<Language, uint64_t> out;
    if (lines) {
      EXPECT_FALSE(lines->empty());
      for (size_t i = 1; i < lines->size(); ++i)
        EXPECT_GE((*lines)[i - 1].second, (*lines)[i].second) << "ordered by lines";
      for (const auto& [language, n] : *lines) out[language] = n;
    }
    return out;
  }
};

using Stats = std::map<Language, uint64_t>;

TEST(LanguageStats, CountsCodeLinesOfTheChosenKinds) {
  Tree t;
  // Of these five lines the comment and the blank one drop out, which leaves 3.
  t.write("main.rs", "// a comment\nfn main() {\n\n    println!(\"x\");\n}\n");
  t.write("lib.py", "import os\nprint(os.name)\n");
  t.write("data.json", "{\n  \"a\": 1\n}\n");
  EXPECT_EQ(t.stats(), (Stats{{Language::Rust, 3}, {Language::Python, 2}}));
  EXPECT_EQ(t.stats({LanguageKind::Data}), (Stats{{Language::Json, 3}}));
  // The braces make an empty list of kinds, not the default argument, so no language qualifies.
  EXPECT_EQ(t.stats({}), Stats{});
}

TEST(LanguageStats, NothingToCountIsNone) {
  Tree t;
  t.write("notes.bin", "\x01\x02");
  EXPECT_FALSE(
      collect_language_stats(
          LanguageStatsRequest{t.dir.path().string(), {}, {LanguageKind::Programming}, false, {}})
          .has_value());
}

// Stopped by its owner, the job walks and counts nothing more (its result is for nobody).
TEST(LanguageStats, AStoppedJobCountsNoFurtherFile) {
  Tree t;
  t.write("main.rs", "fn main() {}\n");
  t.write("src/lib.py", "import os\n");
  LanguageStatsRequest request{t.dir.path().string(), {}, {LanguageKind::Programming}, false, {}};
  // The flag is raised before the call. Each of the two files holds a line of code, so without the
  // flag there would be a result.
  request.stop = std::make_shared<std::atomic<bool>>(true);
  EXPECT_FALSE(collect_language_stats(std::move(request)).has_value());
}

TEST(LanguageStats, CommentsOnlyCountForMarkdownProse) {
  Tree t;
  // Two comments and a blank line leave C with 0 lines, and such a language is left out of the
  // result, not listed with 0.
  t.write("only_comments.c", "/* a */\n// b\n\n");
  t.write("README.md", "# Title\n\nSome prose.\nMore prose.\n");
  EXPECT_EQ(t.stats({LanguageKind::Programming, LanguageKind::Prose}),
            (Stats{{Language::Markdown, 3}}));
}

TEST(LanguageStats, EmbeddedCodeCountsForTheEmbeddingFile) {
  Tree t;
  t.write("index.html", "<html>\n<script>\nlet a = 1;\nlet b = 2;\n</script>\n</html>\n");
  Stats s = t.stats({LanguageKind::Programming, LanguageKind::Markup});
  EXPECT_EQ(s.count(Language::JavaScript), 0u);
  // This must end the test on failure, since s[Language::Html] below would insert a 0 for a
  // missing key.
  ASSERT_EQ(s.count(Language::Html), 1u);
  EXPECT_GE(s[Language::Html], 4u);  // the tags and the two script lines
}

TEST(LanguageStats, NotebookCellsCountOnce) {
  Tree t;
  std::string cell;
  // Each turn adds one JSON string with an escaped newline and a comma after it. The last comma is
  // taken off below, as JSON allows none before the closing bracket.
  for (int i = 0; i < 10; ++i) cell += "\"x = " + std::to_string(i) + "\\n\",";
  cell.pop_back();
  t.write("code.ipynb",
          "{\"cells\":[{\"cell_type\":\"code\",\"source\":[" + cell +
              "]}],\"metadata\":{\"kernelspec\":{\"language\":\"python\"}},\"nbformat\":4}");
  EXPECT_EQ(t.stats(), (Stats{{Language::Jupyter, 10}}));

  Tree m;
  m.write("prose.ipynb",
          "{\"cells\":[{\"cell_type\":\"markdown\",\"source\":[\"prose\\n\",\"```rust\\n\","
          "\"let a = 1;\\n\",\"let b = 2;\\n\",\"```\\n\"]}],\"metadata\":{},\"nbformat\":4}");
  // The five source strings give 5: the prose, two fence marks and two lines of Rust, with the
  // fenced lines not counted again as Rust.
  EXPECT_EQ(m.stats(), (Stats{{Language::Jupyter, 5}}));
}

// The notebook of one code cell in `kernel`, holding `text`.
std::string one_cell_notebook(std::string_view kernel, std::string_view cell_type,
                              std::string_view text) {
  std::string source;
  for (size_t at = 0; at < text.size();) {
    // With no newline left, find gives npos and the min turns that into the last index. A text of
    // a, newline, b is cut into 0 to 2 and 2 to 3. Empty text never enters the loop, so size() - 1
    // cannot wrap.
    size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    std::string line(text.substr(at, end - at));
    // A raw newline may not stand inside a JSON string, so it becomes a backslash and an n.
    // Nothing else is escaped, so the text must hold no quote or backslash.
    if (line.back() == '\n') line.replace(line.size() - 1, 1, "\\n");
    source += (source.empty() ? "\"" : ",\"") + line + "\"";
    at = end;
  }
  return fmt::format(R"({{"cells":[{{"cell_type":"{}","source":[{}]}}],)"
                     R"("metadata":{{"kernelspec":{{"language":"{}"}}}},"nbformat":4}})",
                     cell_type, source, kernel);
}

TEST(LanguageStats, ANotebookCellCountsAsAFileOfItsLanguage) {
  struct Case {
    const char* kernel;
    const char* cell_type;
    const char* file;
    Language language;
    const char* text;
  } cases[] = {
      {"rust", "code", "a.rs", Language::Rust, "/// Doc line.\nfn f() {}\n"},
      {"rust", "code", "a.rs", Language::Rust, "//! Crate doc.\n//! More.\n// plain\nfn f() {}\n"},
      {"python", "code", "a.py", Language::Python, "# note\nx = 1\n\ny = 2\n"},
      {"python", "markdown", "a.md", Language::Markdown,
       "prose\n```rust\n/// doc\nlet a = 1;\n```\n"},
  };
  for (const Case& c : cases) {
    Tree file;
    file.write(c.file, c.text);
    Stats as_file = file.stats({LanguageKind::Programming, LanguageKind::Prose});
    // The expected number is measured by counting the same text as a plain file. Exactly one
    // language must come back, or the lookup below could insert a 0 or miss part of the count.
    ASSERT_EQ(as_file.size(), 1u) << c.text;
    Tree notebook;
    notebook.write("n.ipynb", one_cell_notebook(c.kernel, c.cell_type, c.text));
    // Only the default kinds are asked for here, so a markdown cell counts for the notebook even
    // though Prose is not among them.
    EXPECT_EQ(notebook.stats(), (Stats{{Language::Jupyter, as_file[c.language]}})) << c.text;
  }
}

TEST(LanguageStats, IgnoredHiddenExcludedAndUnreadableFiles) {
  Tree t;
  t.write(".gitignore", "generated.rs\n");
  t.write("generated.rs", "fn a() {}\n");
  t.write(".hidden/h.rs", "fn h() {}\n");
  t.write("vendor/v.rs", "fn v() {}\n");
  t.write("kept.rs", "fn k() {}\n");
  auto locked = t.dir.write("locked.go", "package main\n");
  chmod(locked.c_str(), 0);
  Stats expected{{Language::Rust, 1}};
  if (access(locked.c_str(), R_OK) == 0) expected[Language::Go] = 1;  // root reads anything
  EXPECT_EQ(t.stats({LanguageKind::Programming}, {"vendor"}), expected);
  // Asking for hidden files adds .hidden/h.rs to kept.rs, while the ignored and the excluded file
  // stay out.
  expected[Language::Rust] = 2;
  EXPECT_EQ(t.stats({LanguageKind::Programming}, {"vendor"}, true), expected);
}

TEST(LanguageStats, FifosNeverBlockAndUtf16IsDecoded) {
  Tree t;
  // Opening a FIFO to read waits for a writer, and none comes here, so a walk that opened this one
  // would hang. Its name ends in .rs, yet no Rust may show up in the result.
  ASSERT_EQ(mkfifo((t.dir.path() / "pipe.rs").c_str(), 0600), 0);
  std::string utf16("\xFF\xFE", 2);
  for (char c : std::string("x = 1\ny = 2\n")) {
    // Little-endian order, as the mark above announces: the low byte first, then a zero, so x
    // becomes 78 00.
    utf16 += c;
    utf16 += '\0';
  }
  t.write("wide.py", utf16);
  EXPECT_EQ(t.stats({LanguageKind::Programming}), (Stats{{Language::Python, 2}}));
}

}  // namespace
}  // namespace rg

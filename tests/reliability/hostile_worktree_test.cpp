// Hostile work trees, end to end: special files where the run reads files, huge and deeply
// nested inputs, names that are not UTF-8 and ignore files with very many rules. Each gives the
// summary with the bad item skipped or zero-counted, never a crash, a hang or unbounded memory.
#include <sys/stat.h>

#include "hostile.h"

namespace rg {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// A committed README, so the history is not empty, and nothing else yet.
test::TestRepo make_base() { return test::make_repository({{"README.md", "# x\n"}}); }

TEST(HostileWorkTree, FileNamesThatAreNotUtf8) {
  const test::TestRepo dir = test::make_repository({{"caf\xe9.rs", "fn main() {}\n"},
                                                    {"bad\xff\xfe/x.py", "x = 1\n"},
                                                    {"\xc3\x28.c", "int x;\n"}});
  dir.write("untracked\x80.txt", "y\n");
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_TRUE(test::valid_utf8(r.out));
  for (std::string_view language : {"\"Rust\"", "\"Python\"", "\"C\""})
    EXPECT_TRUE(has(r.out, language)) << language << " in\n" << r.out;
  // The same names in the text summary (churn lists them).
  const test::RunResult text = test::run_repoglim({}, dir.path());
  ASSERT_TRUE(test::summary(text));
  EXPECT_TRUE(test::valid_utf8(text.out));
}

// A FIFO would block a reader that opens it; /dev/zero never ends. Either in place of a file the
// run reads is passed over: no licence, no manifest, the source file not counted.
TEST(HostileWorkTree, FifoAndEndlessFileInPlaceOfReadFiles) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "symlink to /dev/zero");
    const test::TestRepo dir = make_base();
    for (const char* name : {"LICENSE", "package.json", "Cargo.toml", "pyproject.toml", "main.rs",
                             "COPYING.md", "notebook.ipynb"}) {
      const fs::path path = dir.path() / name;
      if (fifo)
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      else
        fs::create_symlink("/dev/zero", path);
    }
    const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
    ASSERT_TRUE(test::summary(r));
    EXPECT_TRUE(has(r.out, "\"manifestType\": null")) << r.out;
    EXPECT_FALSE(has(r.out, "\"Rust\"")) << r.out;
    EXPECT_FALSE(has(r.out, "\"Jupyter")) << r.out;
  }
}

// A file of the proc file system passes for a regular file of 0 bytes and can stream without
// end; every file the run reads stops at the reported size, so each reads as empty.
TEST(HostileWorkTree, EndlessProcFileInPlaceOfReadFiles) {
  const test::TestRepo dir = make_base();
  for (const char* name : {"LICENSE", "package.json", "Cargo.toml", "pyproject.toml", ".mailmap",
                           ".gitignore", ".ignore", ".cotalgnore", "main.rs", "nb.ipynb"})
    fs::create_symlink("/proc/self/pagemap", dir.path() / name);
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_TRUE(has(r.out, "\"manifestType\": null")) << r.out;
}

// A FIFO in place of an ignore or attribute file, or of the index, is never opened (git blocks
// on each); the run ends with a summary. (The Git library's own files in .git still block:
// config, packed-refs, objects/info/alternates.)
TEST(HostileWorkTree, FifoInPlaceOfIgnoreFiles) {
  for (const char* name : {".gitignore", "src/.gitignore", ".git/info/exclude", ".gitattributes",
                           "src/.gitattributes", ".gitmodules"}) {
    SCOPED_TRACE(name);
    const test::TestRepo dir = test::make_repository({{"src/main.rs", "fn main() {}\n"}});
    fs::remove(dir.path() / name);
    ASSERT_EQ(mkfifo((dir.path() / name).c_str(), 0600), 0);
    const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
    ASSERT_TRUE(test::summary(r));
  }
}

// In place of the index the FIFO ends the run at once: the Pending field cannot be counted.
TEST(HostileWorkTree, FifoInPlaceOfTheIndex) {
  const test::TestRepo dir = test::make_repository({{"src/main.rs", "fn main() {}\n"}});
  fs::remove(dir.path() / ".git/index");
  ASSERT_EQ(mkfifo((dir.path() / ".git/index").c_str(), 0600), 0);
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: '" + (dir.path() / ".git/index").string() + "' is not a regular file\n");
}

TEST(HostileWorkTree, FiftyMegabyteMinifiedJavaScript) {
  const test::TestRepo dir = make_base();
  std::string line;
  line.reserve(50u << 20);
  while (line.size() < (50u << 20)) line += "var a=function(b){return b+1};/*c*/'d\\'e';";
  dir.write("dist/app.min.js", line);
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_TRUE(has(r.out, "\"JavaScript\"")) << r.out;
}

// The licence preprocessing on a large text whose every word starts a "copyright" match.
TEST(HostileWorkTree, EightMegabyteCopyrightLicence) {
  const test::TestRepo dir = make_base();
  std::string text = "copyright";
  while (text.size() < (8u << 20)) text += " c";
  dir.write("LICENSE", text + "\n");
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
}

TEST(HostileWorkTree, DeeplyNestedNotebooks) {
  const test::TestRepo dir = make_base();
  const std::string deep(10000, '[');
  dir.write("open.ipynb", deep);
  dir.write("closed.ipynb", deep + std::string(10000, ']'));
  std::string cells = "{\"cells\": [{\"cell_type\": \"code\", \"source\": ";
  for (int i = 0; i < 10000; ++i) cells += "{\"a\": [";
  dir.write("in_cell.ipynb", cells);
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
}

// `package.workspace` naming the file system's root (or a file, or a loop back to itself):
// the manifest cannot be completed and is skipped.
TEST(HostileWorkTree, CargoWorkspaceOutsideTheTree) {
  for (const char* workspace : {"/", "/dev", "/dev/zero", ".", "../../../../../../../.."}) {
    SCOPED_TRACE(workspace);
    const test::TestRepo dir = make_base();
    dir.write("Cargo.toml", std::string("[package]\nname = \"m\"\nversion.workspace = true\n"
                                        "workspace = \"") +
                                workspace + "\"\n");
    const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
    ASSERT_TRUE(test::summary(r));
    EXPECT_TRUE(has(r.out, "\"manifestType\": null")) << r.out;
  }
}

// Folders nested 150 deep: neither the comparison nor the untracked walk has a depth limit.
TEST(HostileWorkTree, FoldersNestedDeeperThanTheStatusWalkAllows) {
  const test::TestRepo dir = make_base();
  std::string path;
  for (int i = 0; i < 150; ++i) path += "d/";
  dir.write(path + "deep.rs", "fn deep() {}\n");
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_TRUE(has(r.out, "\"Rust\"")) << r.out;
}

// A dotted key of 100,000 parts once overflowed the stack in the TOML library.
TEST(HostileWorkTree, ManifestWithAHundredThousandPartKey) {
  for (const char* name : {"Cargo.toml", "pyproject.toml"}) {
    SCOPED_TRACE(name);
    const test::TestRepo dir = make_base();
    std::string key = "a";
    for (int i = 1; i < 100000; ++i) key += ".a";
    dir.write(name, "[" + key + "]\n");
    const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
    ASSERT_TRUE(test::summary(r));
    EXPECT_TRUE(has(r.out, "\"manifestType\": null")) << r.out;
  }
}

TEST(HostileWorkTree, IgnoreFileWithHundredThousandPatterns) {
  const test::TestRepo dir = make_base();
  std::string rules;
  for (int i = 0; i < 100000; ++i) {
    rules += "gen_" + std::to_string(i) + ".rs\n";
    if (i % 1000 == 0)
      rules += "*.tmp" + std::to_string(i) + "\n[a-c]*/**/x" + std::to_string(i) + "\n";
  }
  dir.write(".gitignore", rules);
  dir.write("gen_99999.rs", "fn ignored() {}\n");
  dir.write("src/gen_7.rs", "fn ignored() {}\n");
  dir.write("keep.py", "x = 1\n");
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_TRUE(has(r.out, "\"Python\"")) << r.out;
  EXPECT_FALSE(has(r.out, "\"Rust\"")) << r.out;
}

}  // namespace
}  // namespace rg

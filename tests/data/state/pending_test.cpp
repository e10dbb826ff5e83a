#include "data/state/pending.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "state_fields.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::TestRepo;
namespace fs = std::filesystem;

// Counts `git status --porcelain --no-renames` by the field's table: work-tree column only,
// "??" added, D deleted, M and T modified; staged changes and intent-to-add (" A") nowhere.
PendingInfo git_pending(const TestRepo& repo) {
  PendingInfo counts;
  std::istringstream lines(repo.run({"status", "--porcelain", "--no-renames"}));
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 3) continue;
    if (line.starts_with("??"))
      ++counts.added;
    else if (line[1] == 'D')
      ++counts.deleted;
    else if (line[1] == 'M' || line[1] == 'T')
      ++counts.modified;
  }
  return counts;
}

PendingInfo pending_of(const TestRepo& repo) {
  auto pending = test::pending_in(repo);
  EXPECT_TRUE(pending.ok()) << (pending.ok() ? "" : pending.error().message());
  return pending.ok() ? *pending : PendingInfo{};
}

std::string text(const PendingInfo& p) {
  return std::to_string(p.added) + " added, " + std::to_string(p.deleted) + " deleted, " +
         std::to_string(p.modified) + " modified";
}

// A repository with tracked files a.txt, b.txt, tool.sh and dir/c.txt, and a .gitignore for *.log.
TestRepo tracked_repo() {
  TestRepo repo;
  repo.write("a.txt", "a\n");
  repo.write("b.txt", "b\n");
  repo.write("tool.sh", "echo\n");
  repo.write("dir/c.txt", "c\n");
  repo.write(".gitignore", "*.log\n");
  repo.run({"add", "."});
  repo.run({"commit", "-q", "-m", "init"});
  return repo;
}

struct Case {
  const char* what;
  std::function<void(const TestRepo&)> change;
  PendingInfo expected;
};

TEST(CountPending, CountsTheWorkTreeAgainstTheIndexAsGitDoes) {
  const Case cases[] = {
      {"clean", [](const TestRepo&) {}, {0, 0, 0}},
      {"untracked file", [](const TestRepo& r) { r.write("new.txt", "n"); }, {1, 0, 0}},
      {"staged new file",
       [](const TestRepo& r) {
         r.write("new.txt", "n");
         r.run({"add", "new.txt"});
       },
       {0, 0, 0}},
      {"intent to add",
       [](const TestRepo& r) {
         r.write("new.txt", "n");
         r.run({"add", "-N", "new.txt"});
       },
       {0, 0, 0}},
      {"modified", [](const TestRepo& r) { r.write("a.txt", "changed\n"); }, {0, 0, 1}},
      {"staged modification only",
       [](const TestRepo& r) {
         r.write("a.txt", "changed\n");
         r.run({"add", "a.txt"});
       },
       {0, 0, 0}},
      {"deleted", [](const TestRepo& r) { fs::remove(r.path() / "b.txt"); }, {0, 1, 0}},
      {"executable bit",
       [](const TestRepo& r) {
         fs::permissions(r.path() / "tool.sh", fs::perms::owner_exec, fs::perm_options::add);
       },
       {0, 0, 1}},
      {"file replaced by a symbolic link",
       [](const TestRepo& r) {
         fs::remove(r.path() / "a.txt");
         fs::create_symlink("b.txt", r.path() / "a.txt");
       },
       {0, 0, 1}},
      {"ignored file", [](const TestRepo& r) { r.write("debug.log", "x"); }, {0, 0, 0}},
      {"new folder of three files",
       [](const TestRepo& r) {
         for (const char* f : {"new/1", "new/2", "new/3"}) r.write(f, f);
       },
       {1, 0, 0}},
      {"new folder, showUntrackedFiles all",
       [](const TestRepo& r) {
         for (const char* f : {"new/1", "new/2", "new/3"}) r.write(f, f);
         r.run({"config", "status.showUntrackedFiles", "all"});
       },
       {3, 0, 0}},
      {"new folder, showUntrackedFiles no",
       [](const TestRepo& r) {
         for (const char* f : {"new/1", "new/2", "new/3"}) r.write(f, f);
         r.run({"config", "status.showUntrackedFiles", "no"});
       },
       {0, 0, 0}},
      {"several changes at once",
       [](const TestRepo& r) {
         r.write("a.txt", "changed\n");
         r.write("dir/c.txt", "changed\n");
         fs::remove(r.path() / "b.txt");
         r.write("x.txt", "x");
         r.write("dir/y.txt", "y");
       },
       {2, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRepo repo = tracked_repo();
    c.change(repo);
    PendingInfo pending = pending_of(repo);
    EXPECT_EQ(text(pending), text(c.expected));
    EXPECT_EQ(text(pending), text(git_pending(repo)));
  }
}

// New times, same bytes: only the content, as a check-in converts it, can tell.
void touch(const TestRepo& repo, const std::string& path) {
  fs::last_write_time(repo.path() / path,
                      fs::last_write_time(repo.path() / path) + std::chrono::hours(1));
}

void commit_all(const TestRepo& repo) {
  repo.run({"add", "."});
  repo.run({"commit", "-q", "-m", "files"});
}

// Commits .gitattributes alone: the files before it stay stored as they were.
void commit_attributes(const TestRepo& repo, std::string_view rules) {
  repo.write(".gitattributes", rules);
  repo.run({"add", ".gitattributes"});
  repo.run({"commit", "-q", "-m", "attributes"});
}

// Attribute files of `count` chained macros, the last setting ident, and `files` files that
// hold an expanded ident (stored collapsed), all touched: each must be hashed through the
// whole chain.
void macro_chain(const TestRepo& r, size_t count, size_t files) {
  std::string rules;
  for (size_t i = 0; i + 1 < count; ++i)
    rules += "[attr]m" + std::to_string(i) + " m" + std::to_string(i + 1) + "\n";
  rules += "[attr]m" + std::to_string(count - 1) + " ident\n* m0\n";
  r.write(".gitattributes", rules);
  for (size_t i = 0; i < files; ++i) r.write("f" + std::to_string(i), "$Id: x $\n");
  commit_all(r);
  for (size_t i = 0; i < files; ++i) touch(r, "f" + std::to_string(i));
}

// UTF-16LE without a byte-order mark.
std::string utf16le(std::string_view ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

TEST(CountPending, ConvertsContentForTheCheckInAsGitDoes) {
  const Case cases[] = {
      {"ignoreCase: an attribute pattern of another case, a read-tree index",
       [](const TestRepo& r) {
         r.run({"config", "core.ignoreCase", "true"});
         r.write(".gitattributes", "*.TXT ident\n");
         r.write("a.txt", "$Id: x $\n");
         commit_all(r);
         r.run({"read-tree", "HEAD"});
       },
       {0, 0, 0}},
      {"ignoreCase: a bracketed capital matches only itself, as in git",
       [](const TestRepo& r) {
         r.run({"config", "core.ignoreCase", "true"});
         r.write(".gitattributes", "[A].txt ident\nb\\B.txt ident\n");
         r.write("a.txt", "$Id: x $\n");
         r.write("bb.txt", "$Id: x $\n");
         commit_all(r);
         r.run({"read-tree", "HEAD"});
       },
       {0, 0, 0}},
      {"skip-worktree .gitattributes missing, a read-tree index: the index's copy",
       [](const TestRepo& r) {
         r.write(".gitattributes", "*.txt ident\n");
         r.write("a.txt", "$Id: x $\n");
         commit_all(r);
         r.run({"read-tree", "HEAD"});
         r.run({"update-index", "--skip-worktree", ".gitattributes"});
         fs::remove(r.path() / ".gitattributes");
       },
       {0, 0, 0}},
      {"core.safecrlf=true, text, mixed line ends, stale stat data",
       [](const TestRepo& r) {
         r.write(".gitattributes", "f text\n");
         r.write("f", "one\r\ntwo\nthree\r\n");
         commit_all(r);
         r.run({"config", "core.safecrlf", "true"});
         touch(r, "f");
       },
       {0, 0, 0}},
      {"core.safecrlf=true without text: the stored CRLF stays",
       [](const TestRepo& r) {
         r.write("f", "one\r\ntwo\n");
         commit_all(r);
         r.run({"config", "core.safecrlf", "true"});
         r.run({"config", "core.autocrlf", "true"});
         touch(r, "f");
       },
       {0, 0, 0}},
      {"quoted patterns and CRLF content",
       [](const TestRepo& r) {
         r.write(".gitattributes", "\"f\" text\n\"\\147\" text\n");
         r.write("f", "one\r\ntwo\r\n");
         r.write("g", "one\r\ntwo\r\n");
         commit_all(r);
         touch(r, "f");
         touch(r, "g");
       },
       {0, 0, 0}},
      {"text=auto: an index blob with CRLF keeps the CRs",
       [](const TestRepo& r) {
         r.write("f", "one\r\ntwo\r\n");
         r.write("binary", std::string("one\r\n\0", 6));
         commit_all(r);
         commit_attributes(r, "* text=auto\n");
         touch(r, "f");
         touch(r, "binary");
       },
       {0, 0, 0}},
      {"text=auto: CRLF content stored as LF",
       [](const TestRepo& r) {
         r.write(".gitattributes", "* text=auto\n");
         r.write("f", "one\r\ntwo\r\n");
         r.write("lone-cr", "one\rtwo\r\n");  // looks binary: stored as it is
         commit_all(r);
         touch(r, "f");
         touch(r, "lone-cr");
       },
       {0, 0, 0}},
      {"working-tree-encoding=UTF-16LE: UTF-16 content stored as UTF-8",
       [](const TestRepo& r) {
         r.write(".gitattributes", "*.txt working-tree-encoding=UTF-16LE\n");
         r.write("u.txt", utf16le("hello\n"));
         commit_all(r);
         touch(r, "u.txt");
       },
       {0, 0, 0}},
      {"working-tree-encoding=UTF-16LE: UTF-8 content committed before it",
       [](const TestRepo& r) {
         r.write("u.txt", "hello!\n\n");
         commit_all(r);
         commit_attributes(r, "*.txt working-tree-encoding=UTF-16LE\n");
         touch(r, "u.txt");
       },
       {0, 0, 1}},
      {"working-tree-encoding: content that does not convert is compared as it is",
       [](const TestRepo& r) {
         r.write("odd.txt", "odd\n\n");                    // a cut-off UTF-16 unit
         r.write("bom.txt", "\xFF\xFE" + utf16le("x\n"));  // a mark UTF-16LE forbids
         r.write("nobom.u16", utf16le("x\n"));             // no mark, which UTF-16 needs
         r.write("bom.u16", "\xFF\xFE" + utf16le("x\n"));  // converted: not the blob
         r.write("latin.l1", "caf\xE9\n");                 // converted: not the blob
         commit_all(r);
         commit_attributes(
             r,
             "*.txt working-tree-encoding=UTF-16LE\n*.u16 working-tree-encoding=utf16\n"
             "*.l1 working-tree-encoding=latin-1\n");
         for (const char* f : {"odd.txt", "bom.txt", "nobom.u16", "bom.u16", "latin.l1"})
           touch(r, f);
       },
       {0, 0, 2}},
      {"working-tree-encoding spelled as UTF-8, and ISO-8859-1 content",
       [](const TestRepo& r) {
         r.write(".gitattributes",
                 "*.u8 working-tree-encoding=Utf8\n*.l1 "
                 "working-tree-encoding=ISO-8859-1 text\n");
         r.write("a.u8", "\xFF not UTF-8\n");
         r.write("b.l1", "caf\xE9\r\n");
         commit_all(r);
         touch(r, "a.u8");
         touch(r, "b.l1");
       },
       {0, 0, 0}},
      {"ident: expanded forms collapse, a line break keeps one",
       [](const TestRepo& r) {
         r.write(".gitattributes", "* ident\n");
         r.write("f", "$Id$ $Id: abc $\n$Id: open\n$ $Id:$\n");
         r.write("g", "$Id: open\n$\n");
         commit_all(r);
         // The same size: only the content can tell.
         r.write("f", "$Id:$ $Id: abc$\n$Id: open\n$ $Id:$\n");
         r.write("g", "$Id: shut\n$\n");
       },
       {0, 0, 1}},  // g
      {"a .gitattributes that is a symbolic link: the index's copy",
       [](const TestRepo& r) {
         r.write(".gitattributes", "*.txt ident\n");
         r.write("a.txt", "$Id: x $\n");
         commit_all(r);
         r.write(".git/other-attributes", "*.txt -ident\n");
         fs::remove(r.path() / ".gitattributes");
         fs::create_symlink(".git/other-attributes", r.path() / ".gitattributes");
         touch(r, "a.txt");
       },
       {0, 0, 1}},  // the link itself is a type change
      {"a chain of 40,000 macros, 50 files to hash",
       [](const TestRepo& r) { macro_chain(r, 40000, 50); },
       {0, 0, 0}},
      {"a chain of 20,000 macros, 600 files to hash",
       [](const TestRepo& r) { macro_chain(r, 20000, 600); },
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRepo repo;
    c.change(repo);
    EXPECT_EQ(text(pending_of(repo)), text(c.expected));
    EXPECT_EQ(text(pending_of(repo)), text(git_pending(repo)));
  }
}

TEST(CountPending, AFileReplacedByAFolderIsOneModification) {
  // Git shows " D a.txt" and "?? a.txt/"; the field counts the type change once.
  for (const char* mode : {"normal", "all", "no"}) {
    SCOPED_TRACE(mode);
    TestRepo repo = tracked_repo();
    repo.run({"config", "status.showUntrackedFiles", mode});
    fs::remove(repo.path() / "a.txt");
    repo.write("a.txt/inner1", "1");
    repo.write("a.txt/inner2", "2");
    repo.write("other.txt", "o");  // still counted when untracked files are shown
    PendingInfo expected{std::string(mode) == "no" ? 0u : 1u, 0, 1};
    EXPECT_EQ(text(pending_of(repo)), text(expected));
  }
}

TEST(CountPending, ReadsShowUntrackedFilesByteForByte) {
  const std::pair<const char*, uint64_t> cases[] = {
      {"all", 2}, {"normal", 1}, {"no", 0}, {"No", 1}, {"ALL", 1}, {"false", 1}, {"", 1},
  };
  for (const auto& [value, added] : cases) {
    TestRepo repo = tracked_repo();
    repo.write("new/1", "1");
    repo.write("new/2", "2");
    repo.run({"config", "status.showUntrackedFiles", value});
    EXPECT_EQ(pending_of(repo).added, added) << "'" << value << "'";
  }
  EXPECT_EQ(git::untracked_mode(std::nullopt), git::UntrackedMode::Collapsed);
}

// A clone of `tracked_repo()` with `sub`, a submodule at the same commit as its origin.
TestRepo with_submodule(TestRepo& origin_holder) {
  origin_holder = tracked_repo();
  TestRepo repo = tracked_repo();
  repo.run({"-c", "protocol.file.allow=always", "submodule", "add", "-q",
            origin_holder.path().string(), "sub"});
  repo.run({"commit", "-q", "-m", "sub"});
  return repo;
}

TEST(CountPending, ReadsTheWorkTreesGitReads) {
  const Case cases[] = {
      {"sparse checkout of one folder",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "dir"});
       },
       {0, 0, 0}},
      {"sparse checkout, an edit inside the cone",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "dir"});
         r.write("dir/c.txt", "changed\n");
       },
       {0, 0, 1}},
      {"sparse checkout, a file put back outside the cone",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "--no-cone", "/dir/"});
         r.write("a.txt", "not what was committed\n");
       },
       {0, 0, 1}},
      {"sparse checkout, a file outside the cone where files are expected",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "--no-cone", "/dir/"});
         r.run({"config", "sparse.expectFilesOutsideOfPatterns", "true"});
         r.write("a.txt", "not what was committed\n");
       },
       {0, 0, 0}},
      {"split index",
       [](const TestRepo& r) {
         r.run({"update-index", "--split-index"});
         r.write("a.txt", "changed\n");
         r.run({"add", "a.txt"});
         r.write("b.txt", "changed too\n");
         fs::remove(r.path() / "dir/c.txt");
       },
       {0, 1, 1}},
      {"sparse index",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "--sparse-index", "dir"});
         r.write("dir/new.txt", "n");
       },
       {1, 0, 0}},
      {"a change 150 folders deep",
       [](const TestRepo& r) {
         std::string deep;
         for (int i = 0; i < 150; ++i) deep += "d/";
         r.write(deep + "f", "1");
         r.run({"add", "."});
         r.write(deep + "f", "2");
         r.write(deep + "g", "new");
       },
       {1, 0, 1}},
      {"an empty repository inside the work tree",
       [](const TestRepo& r) {
         r.run({"init", "-q", "sub"});
       },
       {1, 0, 0}},
      {"index version 4 with intent-to-add and assume-unchanged",
       [](const TestRepo& r) {
         r.run({"update-index", "--index-version", "4"});
         r.write("planned", "p");
         r.run({"add", "-N", "planned"});
         r.run({"update-index", "--assume-unchanged", "b.txt"});
         r.write("b.txt", "hidden change\n");
         r.write("a.txt", "visible change\n");
       },
       {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRepo repo = tracked_repo();
    c.change(repo);
    EXPECT_EQ(text(pending_of(repo)), text(c.expected));
    EXPECT_EQ(text(pending_of(repo)), text(git_pending(repo)));
  }
}

TEST(CountPending, WithIgnoreCaseFindsUntrackedNamesInTheIndexWhateverTheirCase) {
  struct Row {
    const char* what;
    bool ignore_case;
    const char* show_untracked;
    std::function<void(const TestRepo&)> change;
    PendingInfo expected;
  };
  const auto other_case = [](const TestRepo& r) {
    r.write("README.MD", "same name, other case\n");
    r.write("dir/b", "b\n");
  };
  const Row rows[] = {
      {"a file and a folder in another case", true, "normal", other_case, {1, 0, 0}},
      {"the same, every file listed", true, "all", other_case, {1, 0, 0}},
      {"the same without ignoreCase", false, "normal", other_case, {2, 0, 0}},
      {"tracked file deleted, another case present",
       true,
       "normal",
       [](const TestRepo& r) {
         fs::remove(r.path() / "README.md");
         r.write("README.MD", "r\n");
       },
       {0, 1, 0}},
      {"tracked folder renamed to another case",
       true,
       "normal",
       [](const TestRepo& r) { fs::rename(r.path() / "Dir", r.path() / "dir"); },
       {0, 1, 0}},
      {"a new folder inside a folder of another case",
       true,
       "normal",
       [](const TestRepo& r) {
         r.write("DIR/sub/c", "c\n");
         r.write("DIR/sub/d", "d\n");
       },
       {1, 0, 0}},
      {"a new folder inside a folder of another case, every file listed",
       true,
       "all",
       [](const TestRepo& r) {
         r.write("DIR/sub/c", "c\n");
         r.write("DIR/sub/d", "d\n");
       },
       {2, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestRepo repo;
    repo.write("README.md", "r\n");
    repo.write("Dir/a", "a\n");
    repo.run({"add", "."});
    repo.run({"commit", "-q", "-m", "init"});
    repo.run({"config", "core.ignoreCase", row.ignore_case ? "true" : "false"});
    repo.run({"config", "status.showUntrackedFiles", row.show_untracked});
    row.change(repo);
    EXPECT_EQ(text(pending_of(repo)), text(row.expected));
    EXPECT_EQ(text(pending_of(repo)), text(git_pending(repo)));
  }
}

TEST(CountPending, OpensASparseTreeDagOnlyWhereItsFoldersArePresent) {
  // A sparse directory present in the work tree is compared file by file, but only the folders
  // that exist can hold files: the tree of 24 levels (16,777,216 paths) is never listed whole.
  struct Row {
    const char* what;
    std::function<void(const TestRepo&, const std::string& deep_a, const std::string& deep_b)>
        change;  // deep_a: "d/a/.../a/", every level "a"; deep_b the same with "b"
    PendingInfo expected;
  };
  const Row rows[] = {
      {"the folder absent", [](const TestRepo&, auto&, auto&) {}, {0, 0, 0}},
      {"the folder present and empty",
       [](const TestRepo& r, auto&, auto&) { fs::create_directory(r.path() / "d"); },
       {0, 0, 0}},
      {"one file present as committed",
       [](const TestRepo& r, const std::string& a, auto&) { r.write(a + "f", "leaf\n"); },
       {0, 0, 0}},
      {"one file present and changed",
       [](const TestRepo& r, auto&, const std::string& b) { r.write(b + "f", "changed\n"); },
       {0, 0, 1}},
      {"a new file in a present folder",
       [](const TestRepo& r, auto&, auto&) { r.write("d/b/new", "n\n"); },
       {1, 0, 0}},
      {"a file in the folder's place",
       [](const TestRepo& r, auto&, auto&) { r.write("d", "a file\n"); },
       {1, 0, 0}},
      {"a link in place of a folder, pointing back up",
       [](const TestRepo& r, auto&, auto&) {
         fs::create_directories(r.path() / "d/a");
         fs::create_directory_symlink(".", r.path() / "d/a/b");
       },
       {1, 0, 0}},
  };
  for (const int levels : {4, 24}) {
    std::string deep_a = "d/", deep_b = "d/";
    for (int i = 0; i < levels; ++i) {
      deep_a += "a/";
      deep_b += "b/";
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << levels << " levels, " << row.what);
      TestRepo repo;
      repo.make_sparse_tree_dag(levels);
      row.change(repo, deep_a, deep_b);
      EXPECT_EQ(text(pending_of(repo)), text(row.expected));
      // git lists all 2^levels paths to compare them: only the small tree is worth its time.
      if (levels < 10) {
        EXPECT_EQ(text(pending_of(repo)), text(git_pending(repo)));
      }
    }
  }
}

TEST(CountPending, NeverOpensAFifoInPlaceOfARuleFile) {
  // git blocks on each of these; the counts are what it would show with the FIFO absent
  // (a FIFO is never an untracked entry).
  for (const char* place : {".gitignore", ".gitattributes", "dir/.gitattributes",
                            ".git/info/exclude", ".git/info/attributes", "attributes-file"}) {
    SCOPED_TRACE(place);
    TestRepo repo = tracked_repo();
    if (std::string_view(place) == "attributes-file")
      repo.run({"config", "core.attributesFile", (repo.path() / place).string()});
    fs::remove(repo.path() / place);
    fs::create_directories((repo.path() / place).parent_path());
    ASSERT_EQ(::mkfifo((repo.path() / place).c_str(), 0600), 0);
    // New times, same content: only hashing can tell these files are unchanged.
    for (const char* file : {"a.txt", "dir/c.txt"})
      fs::last_write_time(repo.path() / file,
                          fs::last_write_time(repo.path() / file) + std::chrono::hours(1));
    repo.write("debug.log", "x");
    // The tracked .gitignore replaced by a FIFO is a type change, and its rules are gone.
    const uint64_t tracked = std::string_view(place) == ".gitignore" ? 1 : 0;
    EXPECT_EQ(text(pending_of(repo)), text({tracked, 0, tracked}));
  }
}

TEST(CountPending, ComparesSubmodulesWithTheirIgnoreSetting) {
  struct Row {
    const char* what = "";
    const char* config_ignore = nullptr;   // in .git/config; nullptr: unset
    const char* modules_ignore = nullptr;  // in .gitmodules; nullptr: unset
    bool new_commit = false;               // the submodule's HEAD moved
    bool untracked_inside = false;         // an untracked file inside the submodule
    uint64_t modified = 0;
    const char* diff_ignore = nullptr;     // diff.ignoreSubmodules; nullptr: unset
    const char* show_untracked = nullptr;  // status.showUntrackedFiles; nullptr: unset
    bool edited_inside = false;            // a tracked file of the submodule edited
  };
  const Row rows[] = {
      {"unchanged", nullptr, nullptr, false, false, 0},
      {"new commit", nullptr, nullptr, true, false, 1},
      {"untracked file inside", nullptr, nullptr, false, true, 1},
      {"untracked ignored by .gitmodules", nullptr, "untracked", false, true, 0},
      {"dirty ignored by the repository", "dirty", nullptr, false, true, 0},
      {"dirty setting still shows a new commit", "dirty", nullptr, true, false, 1},
      {"all in the repository", "all", nullptr, true, true, 0},
      {"the repository wins over .gitmodules", "none", "all", true, false, 1},
      {"diff.ignoreSubmodules all hides an untracked file", nullptr, nullptr, false, true, 0,
       "all"},
      {"diff.ignoreSubmodules all hides a new commit", nullptr, nullptr, true, false, 0, "all"},
      {"diff.ignoreSubmodules dirty hides an edit", nullptr, nullptr, false, false, 0, "dirty",
       nullptr, true},
      {"diff.ignoreSubmodules dirty still shows a new commit", nullptr, nullptr, true, false, 1,
       "dirty"},
      {"diff.ignoreSubmodules untracked hides an untracked file", nullptr, nullptr, false, true, 0,
       "untracked"},
      {"diff.ignoreSubmodules untracked still shows an edit", nullptr, nullptr, false, false, 1,
       "untracked", nullptr, true},
      {"diff.ignoreSubmodules none", nullptr, nullptr, false, true, 1, "none"},
      {"the repository's submodule setting wins over diff.ignoreSubmodules", "none", nullptr, false,
       true, 1, "all"},
      {".gitmodules wins over diff.ignoreSubmodules", nullptr, "none", false, true, 1, "all"},
      {"an invalid .gitmodules setting leaves diff.ignoreSubmodules in force", nullptr, "sometimes",
       false, true, 0, "all"},
      {"untracked files not shown: none inside a submodule count either", nullptr, nullptr, false,
       true, 0, nullptr, "no"},
      {"untracked files not shown, diff.ignoreSubmodules none", nullptr, nullptr, false, true, 0,
       "none", "no"},
      {"untracked files not shown, but the submodule's own setting none shows them", "none",
       nullptr, false, true, 1, nullptr, "no"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestRepo origin;
    TestRepo repo = with_submodule(origin);
    if (row.modules_ignore) {
      repo.run({"config", "-f", ".gitmodules", "submodule.sub.ignore", row.modules_ignore});
      repo.run({"commit", "-q", "-am", "ignore"});
    }
    if (row.config_ignore) repo.run({"config", "submodule.sub.ignore", row.config_ignore});
    if (row.diff_ignore) repo.run({"config", "diff.ignoreSubmodules", row.diff_ignore});
    if (row.show_untracked) repo.run({"config", "status.showUntrackedFiles", row.show_untracked});
    TestRepo sub = TestRepo::at(repo.path() / "sub");
    if (row.new_commit) sub.commit("a.txt", "moved on\n");
    if (row.untracked_inside) sub.write("scratch.txt", "s");
    if (row.edited_inside) sub.write("b.txt", "edited\n");
    EXPECT_EQ(text(pending_of(repo)), text({0, 0, row.modified}));
    EXPECT_EQ(text(pending_of(repo)), text(git_pending(repo)));
  }
}

TEST(CountPending, ASubmoduleThatLeadsBackIntoItsSuperprojectCountsAsModified) {
  // The submodule's git folder, a clone of the superproject, names the superproject's folder
  // as its work tree, and its index holds the gitlink too: comparing the submodule compares
  // the superproject again, without end unless the comparison notices.
  TestRepo repo = tracked_repo();
  repo.run({"clone", "-q", "--bare", ".", ".git/modules/sub"});
  repo.run({"--git-dir=.git/modules/sub", "config", "core.bare", "false"});
  repo.run({"--git-dir=.git/modules/sub", "config", "core.worktree", "../../.."});
  repo.write("sub/.git", "gitdir: ../.git/modules/sub\n");
  const std::string gitlink = "160000," + repo.run({"rev-parse", "HEAD"}) + ",sub";
  repo.run({"update-index", "--add", "--cacheinfo", gitlink});
  repo.run({"--git-dir=.git/modules/sub", "--work-tree=.", "read-tree", "HEAD"});
  repo.run({"--git-dir=.git/modules/sub", "--work-tree=.", "update-index", "--add", "--cacheinfo",
            gitlink});
  EXPECT_EQ(text(pending_of(repo)), text({0, 0, 1}));
}

TEST(CountPending, SubmodulesNestedBeyondTheLimitCountAsModified) {
  // A clean chain of repositories, each the one submodule of the one before, each with its git
  // folder elsewhere. Level 0 holds one more than the limit, level 1 exactly the limit.
  test::TempDir place;
  const fs::path top = place.path() / "top";
  std::string inner_head;
  for (size_t level = git::kMaxSubmoduleNesting + 1; level-- > 0;) {
    fs::path folder = top;
    for (size_t i = 0; i < level; ++i) folder /= "sub";
    fs::create_directories(folder);
    TestRepo repo = TestRepo::at(folder);
    const fs::path git_dir = place.path() / ("git" + std::to_string(level));
    repo.run({"init", "-q", "--separate-git-dir", git_dir.string()});
    repo.write("f", "f\n");
    repo.run({"add", "f"});
    if (!inner_head.empty())
      repo.run({"update-index", "--add", "--cacheinfo", "160000," + inner_head + ",sub"});
    repo.run({"commit", "-q", "-m", "level " + std::to_string(level)});
    inner_head = repo.run({"rev-parse", "HEAD"});
  }
  EXPECT_EQ(text(pending_of(TestRepo::at(top / "sub"))), text({0, 0, 0}));
  EXPECT_EQ(text(pending_of(TestRepo::at(top))), text({0, 0, 1}));
}

TEST(CountPending, AnUnknownMandatoryExtensionFailsInGitsWords) {
  TestRepo repo = tracked_repo();
  repo.add_index_extension("abcd");
  auto pending = test::pending_in(repo);
  ASSERT_FALSE(pending.ok());
  EXPECT_EQ(pending.error().chain(),
            std::vector<std::string>{"index uses abcd extension, which we do not understand"});
}

TEST(CountPending, NeverWritesTheIndex) {
  TestRepo repo = tracked_repo();
  // Same content, new timestamps: a refreshing status would rewrite the index.
  fs::last_write_time(repo.path() / "a.txt",
                      fs::last_write_time(repo.path() / "a.txt") + std::chrono::hours(1));
  repo.write("b.txt", "changed\n");
  const std::string before = test::read_file(repo.path() / ".git/index");
  const auto written = fs::last_write_time(repo.path() / ".git/index");
  EXPECT_EQ(text(pending_of(repo)), text({0, 0, 1}));
  EXPECT_EQ(test::read_file(repo.path() / ".git/index"), before);
  EXPECT_EQ(fs::last_write_time(repo.path() / ".git/index"), written);
}

}  // namespace
}  // namespace rg

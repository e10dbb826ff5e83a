/*
 * Builds small git repositories, alters each in one way, and checks how many added, deleted and
 * modified entries are counted in the work tree against the index. Most tests are tables: the loop
 * makes a fresh repository for each row, runs the row's `change` on it, then compares the counts
 * with the written ones. `expect_counts` also holds them against git's own; where git would block,
 * take too long or touch what is being checked, the written numbers stand alone. Many rows depend
 * on the order of commit, configuration and timestamp changes, since a commit records both the
 * converted content and the file times that later steps make stale.
 */
#include "data/state/pending.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "git_status_oracle.h"
#include "pending_fixtures.h"
#include "state_fields.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::expect_counts;
using test::git_pending;
using test::pending_of;
using test::TestRepo;
using test::text;
using test::tracked_repo;
namespace fs = std::filesystem;

// One row of a table. `change` runs after the loop has made the repository, so what it starts from
// depends on the test: the files of `tracked_repo()` in some, an empty repository in another.
struct Case {
  const char* what;
  std::function<void(const TestRepo&)> change;
  // In the order added, deleted, modified: {2, 1, 2} is two untracked entries, one deleted file
  // and two modified ones.
  PendingInfo expected;
};

// Only the difference between index and work tree counts. A change that is fully staged therefore
// gives {0, 0, 0}, although git status would list it as staged.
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
         // With -N the index gets an entry for the path but not its content. The file is then no
         // longer untracked, and the expected counts do not take it for a modification either.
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
         // The bytes stay the same; only the file mode differs from the one in the index, and that
         // alone makes a modification.
         fs::permissions(r.path() / "tool.sh", fs::perms::owner_exec, fs::perm_options::add);
       },
       {0, 0, 1}},
      {"file replaced by a symbolic link",
       [](const TestRepo& r) {
         // The old file has to go first, as `create_symlink` fails on an existing path. The link
         // points to a tracked regular file, so code that followed it would see a file and miss
         // the change of type.
         fs::remove(r.path() / "a.txt");
         fs::create_symlink("b.txt", r.path() / "a.txt");
       },
       {0, 0, 1}},
      {"ignored file", [](const TestRepo& r) { r.write("debug.log", "x"); }, {0, 0, 0}},
      {"new folder of three files",
       [](const TestRepo& r) {
         // The folder holds no tracked file, so by default it is one entry, `new/`, whatever
         // number of files it has. The next two rows make the same folder and change only the
         // setting: 3 with "all", 0 with "no".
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
         // Modified are a.txt and dir/c.txt, deleted is b.txt, untracked are x.txt and dir/y.txt.
         // The last is counted as a file and not as a folder, because `dir` also holds a tracked
         // file.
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
    expect_counts(repo, c.expected);
  }
}

// New times, same bytes: only the content, as a check-in converts it, can tell.
void touch(const TestRepo& repo, const std::string& path) {
  // Moves the time on from the file's own value, so it differs from the recorded one however fast
  // the test runs. Call it after the commit: `git add` records the times it finds, and a file
  // touched earlier would look unchanged without being read.
  fs::last_write_time(repo.path() / path,
                      fs::last_write_time(repo.path() / path) + std::chrono::hours(1));
}

// Stages under the attributes and settings in force at the call, so the blobs hold the converted
// content. A row that wants content stored raw must set its rules after this.
void commit_all(const TestRepo& repo) {
  repo.run({"add", "."});
  repo.run({"commit", "-q", "-m", "files"});
}

// Commits .gitattributes alone: the files before it stay stored as they were.
void commit_attributes(const TestRepo& repo, std::string_view rules) {
  // Staging by name keeps the other files from being stored again under the new rules. That leaves
  // blobs made without the rules facing work tree files read with them.
  repo.write(".gitattributes", rules);
  repo.run({"add", ".gitattributes"});
  repo.run({"commit", "-q", "-m", "attributes"});
}

// Attribute files of `count` chained macros, the last setting ident, and `files` files that
// hold an expanded ident (stored collapsed), all touched: each must be hashed through the
// whole chain.
void macro_chain(const TestRepo& r, size_t count, size_t files) {
  // For a `count` of 3 the rules are "[attr]m0 m1", "[attr]m1 m2", "[attr]m2 ident" and "* m0": a
  // file reaches ident only by following each macro in turn. `count` must be at least 1, since
  // `count - 1` is unsigned and names the last macro.
  std::string rules;
  for (size_t i = 0; i + 1 < count; ++i)
    rules += "[attr]m" + std::to_string(i) + " m" + std::to_string(i + 1) + "\n";
  rules += "[attr]m" + std::to_string(count - 1) + " ident\n* m0\n";
  r.write(".gitattributes", rules);
  // With ident in force the stored blob is "$Id$" and a line end. A chain given up halfway would
  // leave the text expanded, and the file would count as modified.
  for (size_t i = 0; i < files; ++i) r.write("f" + std::to_string(i), "$Id: x $\n");
  commit_all(r);
  for (size_t i = 0; i < files; ++i) touch(r, "f" + std::to_string(i));
}

// UTF-16LE without a byte-order mark.
std::string utf16le(std::string_view ascii) {
  // Holds for ASCII only, where the high byte of each unit is zero: "hi" becomes the four bytes h,
  // 0, i, 0. The braces build a two-character string, so the zero byte is kept.
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Each row commits its own files and then makes the recorded stat data useless, by new times, a
// rebuilt index or new content. The file must then be converted and hashed, and a wrong conversion
// shows up as a modification.
TEST(CountPending, ConvertsContentForTheCheckInAsGitDoes) {
  const Case cases[] = {
      {"ignoreCase: an attribute pattern of another case, a read-tree index",
       [](const TestRepo& r) {
         // Set before the commit, so that git too matches `*.TXT` to a.txt and stores the
         // collapsed "$Id$". A case-sensitive match afterwards would hash the expanded text and
         // count 1.
         r.run({"config", "core.ignoreCase", "true"});
         r.write(".gitattributes", "*.TXT ident\n");
         r.write("a.txt", "$Id: x $\n");
         commit_all(r);
         // Builds the index anew from the commit, without the files' stat data, so nothing can be
         // taken as unchanged by its times and size.
         r.run({"read-tree", "HEAD"});
       },
       {0, 0, 0}},
      {"ignoreCase: a bracketed capital matches only itself, as in git",
       [](const TestRepo& r) {
         r.run({"config", "core.ignoreCase", "true"});
         // The second pattern reads `b\B.txt` in the file. Neither pattern matches its lower-case
         // name, so both blobs keep "$Id: x $" as written; a matcher that folded these letters
         // would collapse the keyword and count 2.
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
         // Comes after `read-tree`, which builds the index anew. The mark keeps the missing file
         // from counting as deleted, and its rules must then come from the index: without them
         // a.txt would hash to its expanded text and count as modified.
         r.run({"update-index", "--skip-worktree", ".gitattributes"});
         fs::remove(r.path() / ".gitattributes");
       },
       {0, 0, 0}},
      {"core.safecrlf=true, text, mixed line ends, stale stat data",
       [](const TestRepo& r) {
         r.write(".gitattributes", "f text\n");
         r.write("f", "one\r\ntwo\nthree\r\n");
         commit_all(r);
         // Set only after the commit, because with it `git add` refuses line ends that would not
         // survive the round trip, as in this mix of CRLF and LF. Comparing must still convert the
         // file without such a refusal.
         r.run({"config", "core.safecrlf", "true"});
         touch(r, "f");
       },
       {0, 0, 0}},
      {"core.safecrlf=true without text: the stored CRLF stays",
       [](const TestRepo& r) {
         r.write("f", "one\r\ntwo\n");
         commit_all(r);
         r.run({"config", "core.safecrlf", "true"});
         // Turned on after the commit, so the blob still has its CRLF. Git leaves the CRs of a
         // file alone when its index blob already contains CRLF; removing them here would yield
         // other bytes and count 1.
         r.run({"config", "core.autocrlf", "true"});
         touch(r, "f");
       },
       {0, 0, 0}},
      {"quoted patterns and CRLF content",
       [](const TestRepo& r) {
         // The file's second pattern is `"\147"`, an octal escape: 64 + 32 + 7 = 103, the letter
         // g. Both files are thus text and stored with LF. If the quotes or the escape were taken
         // literally, the CRLF would be hashed and each file would count.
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
         // The length is given because the string ends in a NUL byte that a plain literal would
         // drop. That byte makes text=auto treat the file as binary.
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
         // Ten bytes here, eight in the blob, where both CRs are gone. A difference in size alone
         // therefore proves no change once a conversion applies.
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
         // Eight bytes, an even number, so they decode as four UTF-16 units, though into quite
         // different characters. The conversion succeeds, its result is not the blob, and the file
         // counts as modified.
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
         // The rules arrive after the commit, so the blobs hold the raw bytes. The first three
         // files fail to convert and are compared raw, hence equal; bom.u16 and latin.l1 convert
         // to something other than their blobs, which makes the 2.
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
         // Two conversions apply in turn: E9 becomes the two bytes C3 A9, and CRLF becomes LF. Six
         // bytes turn into six different ones, so the size matches even though the content does
         // not.
         r.write("b.l1", "caf\xE9\r\n");
         commit_all(r);
         touch(r, "a.u8");
         touch(r, "b.l1");
       },
       {0, 0, 0}},
      {"ident: expanded forms collapse, a line break keeps one",
       [](const TestRepo& r) {
         r.write(".gitattributes", "* ident\n");
         // Stored as "$Id$ $Id$", then "$Id: open", then "$ $Id$". The keyword cut by a line break
         // stays as it is, while the others collapse. The later text of f collapses to the same
         // bytes and does not count.
         r.write("f", "$Id$ $Id: abc $\n$Id: open\n$ $Id:$\n");
         r.write("g", "$Id: open\n$\n");
         commit_all(r);
         // The same size: only the content can tell.
         r.write("f", "$Id:$ $Id: abc$\n$Id: open\n$ $Id:$\n");
         // No closing dollar comes before the line break, so nothing collapses: "open" is in the
         // blob, and "shut" is a real change.
         r.write("g", "$Id: shut\n$\n");
       },
       {0, 0, 1}},  // g
      {"a .gitattributes that is a symbolic link: the index's copy",
       [](const TestRepo& r) {
         r.write(".gitattributes", "*.txt ident\n");
         r.write("a.txt", "$Id: x $\n");
         commit_all(r);
         // Says the opposite of the committed rules, to show which copy is read. If the link were
         // followed, a.txt would hash expanded and the count would be 2. Being inside .git, the
         // file adds no untracked entry.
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
    // This check comes first so that we have counted once before git is asked. In the next line
    // the order of evaluating the two arguments is not fixed, and a refresh of the index by git
    // could hide stale stat data from us.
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
    // The two inner files add nothing in any of the modes, even "all": the folder they are in is
    // already counted as the type change of a.txt.
    repo.write("a.txt/inner1", "1");
    repo.write("a.txt/inner2", "2");
    repo.write("other.txt", "o");  // still counted when untracked files are shown
    // The added entry is other.txt, which "no" hides. The modification is there in all three
    // modes, since a.txt is tracked.
    PendingInfo expected{std::string(mode) == "no" ? 0u : 1u, 0, 1};
    expect_counts(repo, expected);
  }
}

TEST(CountPending, ReadsShowUntrackedFilesByteForByte) {
  // Two new files in one new folder tell the modes apart: 2 when each file is listed, 1 when the
  // folder stands for them, 0 when none is shown. "No" and "ALL" give 1, so a spelling in another
  // case does not select the mode.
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
  // An unset option gives the same collapsed listing as "normal".
  EXPECT_EQ(git::untracked_mode(std::nullopt), git::UntrackedMode::Collapsed);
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
         // Leaves only `dir` in the work tree; the files at the top are marked skip-worktree and
         // removed. The a.txt written next is present despite its mark, so it is compared and
         // counts, while the others that are absent do not count as deleted.
         r.run({"sparse-checkout", "set", "--no-cone", "/dir/"});
         r.write("a.txt", "not what was committed\n");
       },
       {0, 0, 1}},
      {"sparse checkout, a file outside the cone where files are expected",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "--no-cone", "/dir/"});
         // With this setting git keeps the skip-worktree mark of a file that is present, so the
         // same edit as in the row before is not looked at.
         r.run({"config", "sparse.expectFilesOutsideOfPatterns", "true"});
         r.write("a.txt", "not what was committed\n");
       },
       {0, 0, 0}},
      {"split index",
       [](const TestRepo& r) {
         // Most entries now live in a shared index file, and the later `add` records a.txt in the
         // small one beside it. Both must be merged: from the shared part alone, a.txt would count
         // as modified as well as b.txt.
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
      {"sparse index, files expected outside, a sparse directory's folder present",
       [](const TestRepo& r) {
         // The pattern matches no folder here, so the index holds `dir` as a single sparse
         // directory entry. It has to be opened to learn that dir/c.txt is tracked; what remains
         // is dir/new.txt and the folder dir/sub, hence 2.
         r.run({"sparse-checkout", "set", "--sparse-index", "elsewhere"});
         r.run({"config", "sparse.expectFilesOutsideOfPatterns", "true"});
         r.write("dir/c.txt", "c\n");
         r.write("dir/new.txt", "n");
         r.write("dir/sub/x", "x");
       },
       {2, 0, 0}},
      {"sparse index, ignoreCase, a sparse directory's folder present in another case",
       [](const TestRepo& r) {
         r.run({"sparse-checkout", "set", "--sparse-index", "elsewhere"});
         r.run({"config", "core.ignoreCase", "true"});
         // The count is 2 because `DIR` is not collapsed to one entry: DIR/c.txt counts, and so
         // does the folder DIR/sub.
         r.write("DIR/c.txt", "c\n");  // git knows no file in it
         r.write("DIR/sub/x", "x");
       },
       {2, 0, 0}},
      {"a change 150 folders deep",
       [](const TestRepo& r) {
         // The path grows to 300 characters before the file name. Both versions of `f` are one
         // byte long, so the size cannot show the edit, and `g` is counted by itself because its
         // folder holds a tracked file.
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
         // The new folder contains nothing but its own .git, yet it is one untracked entry, unlike
         // a plain empty folder, which git does not list.
         r.run({"init", "-q", "sub"});
       },
       {1, 0, 0}},
      {"index version 4 with intent-to-add and assume-unchanged",
       [](const TestRepo& r) {
         r.run({"update-index", "--index-version", "4"});
         r.write("planned", "p");
         r.run({"add", "-N", "planned"});
         // An entry with this mark is taken as unchanged, so the edit of b.txt stays out of the
         // count. `planned` has an index entry and is not untracked, which leaves a.txt as the 1.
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
    expect_counts(repo, c.expected);
  }
}

// The rows need a file system that tells case apart, because README.md and README.MD must be able
// to exist side by side.
TEST(CountPending, WithIgnoreCaseFindsUntrackedNamesInTheIndexWhateverTheirCase) {
  struct Row {
    const char* what;
    bool ignore_case;
    const char* show_untracked;
    std::function<void(const TestRepo&)> change;
    PendingInfo expected;
  };
  // The index has README.md and Dir/a. Ignoring case, README.MD is known and only dir/b is new, in
  // a folder that is known too, so the count is 1 in both listing modes. With case, README.MD and
  // the folder `dir` make 2.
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
         // The two lookups differ: a tracked path is sought under its exact name and is missing,
         // whereas the untracked name is matched in any case and found. The result is one deletion
         // and no addition.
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
         // `DIR` is matched to the tracked `Dir`, so the listing goes into it and finds the new
         // folder `sub`: one entry under "normal", and its two files under "all" in the next row.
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
    // Written for both values, so that the row decides and not a setting the repository already
    // has.
    repo.run({"config", "core.ignoreCase", row.ignore_case ? "true" : "false"});
    repo.run({"config", "status.showUntrackedFiles", row.show_untracked});
    row.change(repo);
    expect_counts(repo, row.expected);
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
         // The link resolves to d/a, the folder it is in, so a walk that followed it would find
         // d/a/b/b and so on without end. It counts as one untracked entry instead.
         fs::create_directory_symlink(".", r.path() / "d/a/b");
       },
       {1, 0, 0}},
  };
  // Four levels give 16 paths, few enough for git to confirm the counts. With 24, a comparison
  // that listed the whole tree would be far too slow.
  for (const int levels : {4, 24}) {
    // For 4 levels `deep_a` becomes "d/a/a/a/a/"; the rows append the file name.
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
    // `mkfifo` fails on an existing path, so a tracked file has to go first. Where nothing is
    // there, `remove` just returns false.
    fs::remove(repo.path() / place);
    fs::create_directories((repo.path() / place).parent_path());
    // An assertion that ends the test: without the FIFO in place, the counts could come out right
    // with nothing tested.
    ASSERT_EQ(::mkfifo((repo.path() / place).c_str(), 0600), 0);
    // New times, same content: only hashing can tell these files are unchanged.
    for (const char* file : {"a.txt", "dir/c.txt"})
      fs::last_write_time(repo.path() / file,
                          fs::last_write_time(repo.path() / file) + std::chrono::hours(1));
    // Ignored through `*.log` as long as .gitignore can be read, and untracked once the FIFO has
    // taken its place.
    repo.write("debug.log", "x");
    // The tracked .gitignore replaced by a FIFO is a type change, and its rules are gone.
    const uint64_t tracked = std::string_view(place) == ".gitignore" ? 1 : 0;
    // `tracked` is used twice: for .gitignore the counts are {1, 0, 1}, debug.log added and
    // .gitignore changed in type; for the other places they are all zero.
    EXPECT_EQ(text(pending_of(repo)), text({tracked, 0, tracked}));
  }
}

TEST(CountPending, AnUnknownMandatoryExtensionFailsInGitsWords) {
  TestRepo repo = tracked_repo();
  // In git's index format an extension is optional when its signature starts with an upper-case
  // letter. This one starts with a lower-case letter, so a reader that does not know it must fail
  // instead of skipping it.
  repo.add_index_extension("abcd");
  // Called directly, because `pending_of` would report the expected error as a test failure.
  auto pending = test::pending_in(repo);
  ASSERT_FALSE(pending.ok());
  // The whole chain is compared, so a message wrapped around git's sentence would fail here too.
  EXPECT_EQ(pending.error().chain(),
            std::vector<std::string>{"index uses abcd extension, which we do not understand"});
}

TEST(CountPending, WithIgnoreCaseIgnorePatternsMatchAnyCase) {
  // Patterns of every source match names ignoring the case of ASCII letters, as git's matcher
  // does; a letter escaped or alone in a class is compared as written, so an upper-case one
  // matches nothing then, while a range takes either case.
  const std::string patterns = "*.LOG\nBuild/\nx[A]\ny\\B\nz[A-C]\nw[[:upper:]]\nT[!A]\n";
  // With ignoreCase, xa, xA, yb, yB and zd stay untracked, which makes 5. Both `Ta` and `TA` are
  // ignored: the capital in `[!A]` matches neither case, so its negation matches both.
  const char* const names[] = {"x.log", "y.Log", "build/y", "BUILD/z", "xa", "xA", "yb",
                               "yB",    "za",    "zA",      "zd",      "wa", "Ta", "TA"};
  struct Row {
    const char* what;
    bool ignore_case;
    std::function<void(const TestRepo&, const std::string&)> place;
    uint64_t added;  // .gitignore included where it holds the patterns: it is untracked
  };
  const auto in_gitignore = [](const TestRepo& r, const std::string& text) {
    r.write(".gitignore", text);
  };
  const auto in_info_exclude = [](const TestRepo& r, const std::string& text) {
    r.write(".git/info/exclude", text);
  };
  const auto in_excludes_file = [](const TestRepo& r, const std::string& text) {
    r.write(".git/own-excludes", text);
    r.run({"config", "core.excludesFile", (r.path() / ".git/own-excludes").string()});
  };
  // Without ignoreCase only xA, yB, zA and Ta are ignored, so 10 of the 14 names are left. The
  // .gitignore rows have one more than the others, the pattern file itself; the other sources lie
  // inside .git and are not listed.
  const Row rows[] = {
      {".gitignore", true, in_gitignore, 6},
      {"info/exclude", true, in_info_exclude, 5},
      {"core.excludesFile", true, in_excludes_file, 5},
      {".gitignore without ignoreCase", false, in_gitignore, 11},
      {"core.excludesFile without ignoreCase", false, in_excludes_file, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestRepo repo;
    repo.write("README.md", "r\n");
    repo.run({"add", "."});
    repo.run({"commit", "-q", "-m", "init"});
    repo.run({"config", "core.ignoreCase", row.ignore_case ? "true" : "false"});
    repo.run({"config", "status.showUntrackedFiles", "all"});
    row.place(repo, patterns);
    for (const char* name : names) repo.write(name, "x\n");
    expect_counts(repo, {row.added, 0, 0});
  }
}

TEST(CountPending, ReadsASkippedIgnoreFileFromTheIndex) {
  // A sparse checkout leaves `.gitignore` files out of the work tree, skip-worktree: git reads
  // their rules from the index. One that is a link, or missing without the mark, gives none.
  struct Row {
    const char* what;
    bool skip_worktree;
    bool link_in_place;
    PendingInfo expected;
  };
  const Row rows[] = {
      {"skip-worktree, missing", true, false, {2, 0, 0}},
      {"skip-worktree, a link in its place", true, true, {2, 0, 0}},
      {"missing without the mark", false, false, {3, 1, 0}},
      {"a link without the mark", false, true, {3, 0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestRepo repo = tracked_repo();
    repo.write("dir/.gitignore", "*.o\n");
    // Never staged, so it is an added entry in every row. Its content repeats the ignore rules,
    // for the link below to lead to.
    repo.write("rules", "*.o\n");
    repo.run({"add", "dir/.gitignore"});
    repo.run({"commit", "-q", "-m", "ignore"});
    if (row.skip_worktree) repo.run({"update-index", "--skip-worktree", "dir/.gitignore"});
    fs::remove(repo.path() / "dir/.gitignore");
    // The target is relative to `dir` and reaches `rules` at the top. Following the link would
    // thus ignore x.o and give 2 added instead of 3 in the row without the mark.
    if (row.link_in_place) fs::create_symlink("../rules", repo.path() / "dir/.gitignore");
    repo.write("dir/x.o", "o");
    repo.write("dir/y.c", "c");
    // "rules" is one added file, y.c another, and x.o one more where the rules are not read.
    expect_counts(repo, row.expected);
  }
}

TEST(CountPending, WithoutSymlinksALinkIsComparedAsTheFileHoldingItsText) {
  // A clone made with core.symlinks false checks each link out as a plain file holding the
  // link's text; git compares that file's content with the link's.
  struct Row {
    const char* what;
    std::function<void(const TestRepo&)> change;
    PendingInfo expected;
  };
  const auto touch = [](const TestRepo& r, const char* path) {
    fs::last_write_time(r.path() / path,
                        fs::last_write_time(r.path() / path) + std::chrono::hours(1));
  };
  // The link's text is "a.txt", five bytes without a line end. "b.txt" has the same size, so its
  // content must be read; "dir/c.txt" has nine.
  const Row rows[] = {
      {"as cloned", [](const TestRepo&) {}, {0, 0, 0}},
      {"touched, same text", [&](const TestRepo& r) { touch(r, "link"); }, {0, 0, 0}},
      {"other text of the same size",
       [](const TestRepo& r) { r.write("link", "b.txt"); },
       {0, 0, 1}},
      {"other text of another size",
       [](const TestRepo& r) { r.write("link", "dir/c.txt"); },
       {0, 0, 1}},
      {"a real link again, same target",
       [](const TestRepo& r) {
         fs::remove(r.path() / "link");
         fs::create_symlink("a.txt", r.path() / "link");
       },
       {0, 0, 0}},
      {"a folder in its place",
       [](const TestRepo& r) {
         // The file inside is not counted as untracked: the folder in the link's place is one type
         // change, as it is for a regular file.
         fs::remove(r.path() / "link");
         r.write("link/inner", "i");
       },
       {0, 0, 1}},
      {"the index older than every file",
       [](const TestRepo& r) {
         // Git trusts an entry's stat data only if the file is older than the index. Here no file
         // is, so the contents must be compared, and must be found equal.
         fs::last_write_time(r.path() / ".git/index",
                             fs::file_time_type::clock::now() - std::chrono::hours(24));
       },
       {0, 0, 0}},
  };
  // Made once for all rows, which is possible because each `change` is applied to a new clone and
  // not to this repository.
  TestRepo origin = tracked_repo();
  fs::create_symlink("a.txt", origin.path() / "link");
  origin.run({"add", "link"});
  origin.run({"commit", "-q", "-m", "link"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir place;
    // The setting is given to `clone` itself so that it is already in force at the checkout; set
    // afterwards, it would find a real link.
    origin.run({"clone", "-q", "--config", "core.symlinks=false", origin.path().string(),
                (place.path() / "clone").string()});
    TestRepo clone = TestRepo::at(place.path() / "clone");
    // `symlink_status` does not follow links, so a real link fails here before the row can give a
    // meaningless result.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(clone.path() / "link")));
    row.change(clone);
    expect_counts(clone, row.expected);
  }
}

TEST(CountPending, NeverWritesTheIndex) {
  TestRepo repo = tracked_repo();
  // Same content, new timestamps: a refreshing status would rewrite the index.
  fs::last_write_time(repo.path() / "a.txt",
                      fs::last_write_time(repo.path() / "a.txt") + std::chrono::hours(1));
  repo.write("b.txt", "changed\n");
  // Both the bytes and the time are kept: rewriting the index with the same content would pass the
  // first comparison below and fail the second.
  const std::string before = test::read_file(repo.path() / ".git/index");
  const auto written = fs::last_write_time(repo.path() / ".git/index");
  // Uses the written counts and not `expect_counts`, which also asks git, since git status may
  // refresh the index itself. a.txt has only a new time and is not counted; b.txt is the 1.
  EXPECT_EQ(text(pending_of(repo)), text({0, 0, 1}));
  EXPECT_EQ(test::read_file(repo.path() / ".git/index"), before);
  EXPECT_EQ(fs::last_write_time(repo.path() / ".git/index"), written);
}

}  // namespace
}  // namespace rg

/*
 * Counts the untracked entries of real git work trees with count_untracked and holds the results
 * against numbers written by hand, against `git status`, or against both. Repo builds each tree
 * through git, so the index and the nested repositories are git's own. Its our_count asks git for
 * the tracked paths afresh at each call, so a test may change files or index between two checks.
 * The last test draws its trees from seeds and has git as its only measure.
 */
#include "data/state/untracked.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/home.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg::git {
namespace {

namespace fs = std::filesystem;

// A repository made by git, whose untracked entries are counted both by count_untracked and by
// `git status`; git runs with a home of its own, where a test may write the default excludes file.
class Repo {
 public:
  const fs::path& path() const { return repo_.path(); }
  fs::path home() const { return home_.path(); }
  std::map<std::string, std::optional<std::string>> home_env() const { return home_.env(); }

  std::string run(const std::vector<std::string>& args) const {
    return repo_.run_git(args, home_.env());
  }
  void write(const std::string& relative, std::string_view content = "x\n") const {
    repo_.write(relative, content);
  }
  void mkdir(const std::string& relative) const { fs::create_directories(path() / relative); }
  // Every file written so far that is not in the index yet, added and committed (ignored ones
  // too), so the index side is clean.
  void commit(const std::vector<std::string>& files) const {
    // A generated tree may end up with no tracked file; `git commit` with nothing staged would
    // fail, so the repository then stays without a commit.
    if (files.empty()) return;
    std::vector<std::string> args{"add", "-f", "--"};
    args.insert(args.end(), files.begin(), files.end());
    run(args);
    run({"commit", "-q", "-m", "files"});
  }

  // The "??" entries of git status in the mode ("normal" or "all"); any other entry fails the
  // test unless the index side is known not to be clean.
  uint64_t git_count(const std::string& mode, bool clean_index_side = true) const {
    std::string out = run({"status", "--porcelain=v1", "-z", "--untracked-files=" + mode});
    uint64_t untracked = 0;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\0', start);
      if (end == std::string::npos) end = out.size();
      std::string_view entry(out.data() + start, end - start);
      if (entry.substr(0, 3) == "?? ")
        ++untracked;
      else if (clean_index_side)
        ADD_FAILURE() << "not a clean index side: " << entry;
      start = end + 1;
    }
    return untracked;
  }

  // Builds the request from the state of the repository at this moment. With --sparse, a folder
  // that the index holds as one entry is listed as that entry, "out/", and a path in conflict is
  // listed once for each of its stages, so both forms reach count_untracked through here.
  uint64_t our_count(UntrackedMode mode) const {
    std::string listed = run({"ls-files", "-z", "--sparse"});
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < listed.size()) {
      size_t end = listed.find('\0', start);
      paths.push_back(listed.substr(start, end - start));
      start = end + 1;
    }
    // Made only once paths is complete: a growing vector moves its strings, and a view of a short
    // string would then point into freed memory. Both vectors have to live until count_untracked
    // returns.
    std::vector<std::string_view> views(paths.begin(), paths.end());
    UntrackedRequest request;
    request.work_tree = path().string();
    request.tracked = views;
    request.info_exclude = (path() / ".git/info/exclude").string();
    // Passed whether or not the test wrote the file, so a missing one has to count as no patterns.
    request.excludes_file = (home() / ".config/git/ignore").string();
    request.mode = mode;
    return count_untracked(request);
  }

  // Both modes against git.
  void expect_as_git(const std::string& what, bool clean_index_side = true) const {
    EXPECT_EQ(our_count(UntrackedMode::Collapsed), git_count("normal", clean_index_side))
        << what << " (normal)";
    EXPECT_EQ(our_count(UntrackedMode::EveryFile), git_count("all", clean_index_side))
        << what << " (all)";
  }

 private:
  test::TestRepo repo_;
  test::TestHome home_;
};

struct Expected {
  uint64_t normal;
  uint64_t all;
};

void expect_counts(const Repo& repo, Expected expected, const std::string& what) {
  EXPECT_EQ(repo.our_count(UntrackedMode::Collapsed), expected.normal) << what << " (normal)";
  EXPECT_EQ(repo.our_count(UntrackedMode::EveryFile), expected.all) << what << " (all)";
}

// Work trees written file by file: the tracked files are committed first, the untracked ones
// written after. A path starting with "~/" goes below git's home (the default excludes file).
struct TreeCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> tracked;
  std::vector<std::pair<std::string, std::string>> untracked;
  Expected expected;
  bool as_git = true;  // also compared with git status
};

// In the row on precedence, special.tmp is ignored by the excludes file but brought back by
// info/exclude, and sub/w.txt is ignored by the excludes file but brought back by sub/.gitignore.
// x.tmp, y.bak and z.txt stay ignored, which leaves 2.
TEST(Untracked, CountsAsGitStatusListsThem) {
  // First row: tracked/new.c and the folder fresh make 2 in normal mode; in all mode the three
  // files of fresh count apart, which makes 4, and empty/inside adds nothing as it holds no file.
  // Second row: !keep.log brings back src/keep.log and mixed/keep.log, while logs holds only
  // ignored files and drops out, so both modes give 2.
  const TreeCase cases[] = {
      {"an untracked folder counts once in normal mode, each file in all mode",
       {{"tracked/a.c", ""}},
       {{"tracked/new.c", ""},
        {"fresh/one.c", ""},
        {"fresh/deeper/two.c", ""},
        {"fresh/deeper/three.c", ""},
        {"empty/inside/", ""}},
       {2, 4}},
      {"ignored files, re-included ones, a folder of ignored files only",
       {{".gitignore", "*.log\n!keep.log\nbuild/\n!build/wanted.c\n"}, {"src/a.c", ""}},
       {{"logs/x.log", ""},
        {"logs/y.log", ""},
        {"src/keep.log", ""},
        {"src/drop.log", ""},
        // below an ignored folder nothing can be re-included
        {"build/wanted.c", ""},
        {"mixed/z.log", ""},
        {"mixed/keep.log", ""}},
       {2, 2}},
      {"a folder's .gitignore over info/exclude over the excludes file",
       {{"a.c", ""}, {"sub/.gitignore", "!*.txt\n"}},
       {{".git/info/exclude", "*.tmp\n!special.tmp\n"},
        {"~/.config/git/ignore", "*.bak\nspecial.tmp\n*.txt\n"},
        {"x.tmp", ""},
        {"special.tmp", ""},
        {"y.bak", ""},
        {"z.txt", ""},
        {"sub/w.txt", ""}},
       {2, 2}},
      {"a byte-order mark before the first pattern",
       {{".gitignore", "\xEF\xBB\xBF*.log\n"}, {"a.c", ""}},
       {{"x.log", ""}, {"y.c", ""}},
       {1, 1}},
      {"only .gitignore files are ignore files, and no name is hidden",
       {{".ignore", "*.c\n"}, {".cotalgnore", "*.c\n"}},
       {{"a.c", ""}, {".hidden/b.c", ""}},
       {2, 2},
       false},
  };
  for (const TreeCase& c : cases) {
    Repo repo;
    std::vector<std::string> tracked;
    for (const auto& [path, text] : c.tracked) {
      repo.write(path, text);
      tracked.push_back(path);
    }
    repo.commit(tracked);
    for (const auto& [path, text] : c.untracked) {
      if (path.starts_with("~/")) {
        fs::create_directories((repo.home() / path.substr(2)).parent_path());
        std::ofstream(repo.home() / path.substr(2)) << text;
      } else if (path.ends_with("/")) {
        repo.mkdir(path);
      } else {
        repo.write(path, text);
      }
    }
    expect_counts(repo, c.expected, c.what);
    if (c.as_git) repo.expect_as_git(c.what);
  }
  // a.c is not committed, so a walk would have found 1.
  Repo repo;
  repo.write("a.c");
  EXPECT_EQ(repo.our_count(UntrackedMode::None), 0u) << "mode no walks nothing";
}

TEST(Untracked, NestedRepositoryCountsOnceEmptyOrNot) {
  Repo repo;
  repo.write("kept.c");
  repo.commit({"kept.c"});
  repo.run({"init", "-q", "empty"});
  repo.run({"init", "-q", "full"});
  repo.write("full/a.c");
  repo.write("full/b/c.c");
  repo.run({"init", "-q", "outer/inner"});
  // full holds two files and still counts once in all mode, because a nested repository is not
  // entered. outer is one entry in normal mode on account of the repository inside it; in all mode
  // the entry is outer/inner.
  expect_counts(repo, {3, 3}, "empty, full, outer holding inner");
  repo.expect_as_git("nested repositories");

  // A ".git" file naming a repository makes one too; one naming nothing, a ".git" folder that
  // is no repository, or a FIFO, do not: the files beside them count.
  repo.run({"init", "-q", "--separate-git-dir", (repo.home() / "sep.git").string(), "linked"});
  repo.write("bad_file/.git", "gitdir: /no/such/place\n");
  repo.write("bad_file/a.c");
  // HEAD, objects and refs are present as in a real repository, so only the text in HEAD tells
  // this folder apart.
  repo.write("bad_folder/.git/HEAD", "not a reference\n");
  repo.write("bad_folder/.git/objects/x");
  repo.write("bad_folder/.git/refs/x");
  repo.write("bad_folder/a.c");
  repo.write("bad_folder/b.c");
  repo.mkdir("fifo");
  ASSERT_EQ(::mkfifo((repo.path() / "fifo/.git").c_str(), 0644), 0);
  repo.write("fifo/a.c");
  // Normal mode: empty, full, outer, linked, bad_file, bad_folder and fifo make 7. All mode: the
  // four repositories, then a.c in bad_file, a.c and b.c in bad_folder and a.c in fifo make 8. The
  // .git entries themselves are not counted.
  expect_counts(repo, {7, 8}, "linked counts once, the others by their files");
  repo.expect_as_git("nested repositories and look-alikes");
}

TEST(Untracked, TrackedPathNowAFolderOrLinkCountsNothingBelow) {
  Repo repo;
  repo.write("was_file");
  repo.write("was_link_target");
  repo.write("keep.c");
  repo.commit({"was_file", "was_link_target", "keep.c"});
  fs::remove(repo.path() / "was_file");
  repo.write("was_file/inside.c");
  repo.write("was_file/deeper/more.c");
  fs::remove(repo.path() / "was_link_target");
  fs::create_symlink("keep.c", repo.path() / "was_link_target");
  // Both names are still in the index, so the folder's files and the new link belong to a change
  // of a tracked path. Status would print that change, which git_count takes as a failure, so only
  // fixed numbers are compared.
  expect_counts(repo, {0, 0}, "the index side's business");
}

TEST(Untracked, ConflictedPathsAreTrackedInEveryStage) {
  Repo repo;
  repo.write("both.c", "base\n");
  repo.commit({"both.c"});
  repo.run({"checkout", "-q", "-b", "side"});
  repo.write("both.c", "side\n");
  repo.write("side_only/new.c");
  repo.commit({"both.c", "side_only/new.c"});
  // Needs the repository's first branch to be named main.
  repo.run({"checkout", "-q", "main"});
  repo.write("both.c", "main\n");
  repo.commit({"both.c"});
  test::RunSpec merge;
  // The identity is given here because a merge could also exit with an error for want of one, and
  // the check below would then pass without any conflict.
  merge.argv = {"git", "-c", "user.name=A", "-c", "user.email=a@x", "merge", "-q", "side"};
  merge.cwd = repo.path();
  merge.env = repo.home_env();
  ASSERT_NE(test::run(merge).exit_code, 0) << "the merge must stop on the conflict";
  repo.write("untracked.c");
  // The merge leaves both.c in the index in three stages and side_only/new.c staged from the other
  // branch, so neither is untracked. Status prints those two as well, hence the false below.
  expect_counts(repo, {1, 1}, "only untracked.c");
  repo.expect_as_git("conflict", false);
}

TEST(Untracked, LinksCountAsFilesAndAreNotFollowed) {
  Repo repo;
  repo.write("dir/a.c");
  repo.commit({"dir/a.c"});
  // to_dir leads to a folder with a file in it and dangling leads nowhere; each is one entry in
  // both modes, whatever its target.
  fs::create_symlink("dir", repo.path() / "to_dir");
  fs::create_symlink("missing", repo.path() / "dangling");
  expect_counts(repo, {2, 2}, "two links");
  repo.expect_as_git("links");

  // The work tree itself may be reached through a link.
  test::TempDir elsewhere;
  fs::create_directory_symlink(repo.path(), elsewhere.path() / "work");
  std::vector<std::string_view> tracked{"dir/a.c"};
  UntrackedRequest request;
  request.work_tree = (elsewhere.path() / "work").string();
  request.tracked = tracked;
  request.mode = UntrackedMode::EveryFile;
  // Only the link at the root is followed; the two links inside still count as one each.
  EXPECT_EQ(count_untracked(request), 2u);
}

TEST(Untracked, SpecialFilesAreNeitherOpenedNorCounted) {
  Repo repo;
  repo.write("a.c");
  repo.commit({"a.c"});
  // A FIFO named .gitignore would block a reader forever: it is no ignore file.
  ASSERT_EQ(::mkfifo((repo.path() / ".gitignore").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((repo.path() / "pipe").c_str(), 0644), 0);
  // Writing and removing .keep leaves only_fifo as a folder that holds nothing but the FIFO made
  // next, so it must not count in normal mode either.
  repo.write("only_fifo/.keep");
  fs::remove(repo.path() / "only_fifo/.keep");
  ASSERT_EQ(::mkfifo((repo.path() / "only_fifo/pipe").c_str(), 0644), 0);
  repo.write("new.c");
  expect_counts(repo, {1, 1}, "new.c alone");
}

TEST(Untracked, NoDepthLimit) {
  Repo repo;
  repo.write("top.c");
  std::string deep;
  for (int i = 0; i < 150; ++i) deep += "d" + std::to_string(i % 10) + "/";
  repo.write(deep + "tracked.c");
  // The tracked file at the bottom keeps the folders above it from collapsing, so normal mode too
  // has to go down all 150 levels, where it finds new.c and the folder x.
  repo.commit({"top.c", deep + "tracked.c"});
  repo.write(deep + "new.c");
  repo.write(deep + "x/y/z/new.c");
  expect_counts(repo, {2, 2}, "150 folders deep");
  repo.expect_as_git("deep");
}

TEST(Untracked, SparseDirectoryEntryIsATrackedFolder) {
  Repo repo;
  repo.write("in/a.c");
  repo.write("out/b.c");
  repo.write("out/deeper/c.c");
  repo.commit({"in/a.c", "out/b.c", "out/deeper/c.c"});
  // Cone mode keeps in/ on disk and takes out/ away; with a sparse index the files of out become
  // the single entry "out/".
  repo.run({"sparse-checkout", "set", "--cone", "--sparse-index", "in"});
  ASSERT_FALSE(fs::exists(repo.path() / "out"));
  repo.write("in/new.c");
  repo.expect_as_git("sparse index");
  EXPECT_EQ(repo.our_count(UntrackedMode::EveryFile), 1u);

  // With the folder back, git expands the entry, and so does the list handed over here.
  repo.write("out/b.c");
  repo.write("out/new.c");
  repo.expect_as_git("sparse index, folder present");
  EXPECT_EQ(repo.our_count(UntrackedMode::EveryFile), 2u);

  // An entry left unexpanded: its folder's content is taken as tracked.
  std::vector<std::string_view> tracked{"in/a.c", "out/"};
  UntrackedRequest request;
  request.work_tree = repo.path().string();
  request.tracked = tracked;
  request.mode = UntrackedMode::EveryFile;
  // out/new.c is still on disk, but "out/" covers it, which leaves in/new.c.
  EXPECT_EQ(count_untracked(request), 1u);
}

// Seeded work trees: tracked and untracked files in folders of folders, .gitignore files with
// re-included paths, info/exclude, the excludes file, nested repositories, folders holding only
// ignored files, links and a deep chain; every count compared with git's.
TEST(Untracked, GeneratedWorkTreesCountAsGitStatus) {
  // Within a file a later pattern wins over an earlier one, so the order drawn matters. "#x" is a
  // comment line to git, and "\\!f3" stands for a name that begins with an exclamation mark.
  const std::vector<std::string> patterns = {
      "*.log", "!keep.log", "d1/",     "/f0.txt",    "**/tmp/", "d2/*.c", "!d2/f1.c", "f?.tmp",
      "[ab]*", "d3",        "!d3",     "*.o",        "!*.c",    "d0/d1/", "#x",       "f2.*",
      "\\!f3", "d*/f1.txt", "**/f0.c", "d1/**/f2.c", "*",       "!*/",    "!f1.*"};
  const std::vector<std::string> exts = {".c", ".log", ".tmp", ".txt", ".o", ""};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    Repo repo;
    std::vector<std::string> tracked;
    std::vector<std::string> dirs{""};
    for (int i = 0; i < 12; ++i) {
      const std::string& parent = dirs[pick(dirs.size())];
      // A parent with four slashes gets no child, so these folders are at most four deep. The same
      // folder may be drawn twice, and one that nothing is written into does not exist on disk.
      if (std::count(parent.begin(), parent.end(), '/') >= 4) continue;
      // The new string is complete before push_back can move the entries, so parent may refer into
      // dirs.
      dirs.push_back(parent + "d" + std::to_string(pick(4)) + "/");
    }
    for (int i = 0; i < 40; ++i) {
      std::string file =
          dirs[pick(dirs.size())] + "f" + std::to_string(pick(4)) + exts[pick(exts.size())];
      if (fs::exists(repo.path() / file) || fs::is_directory(repo.path() / file)) continue;
      bool clash = false;
      for (const std::string& d : dirs)
        if (!d.empty() && d == file + "/") clash = true;
      if (clash) continue;
      repo.write(file);
      if (pick(3) == 0) tracked.push_back(file);
    }
    for (const std::string& d : dirs) {
      if (pick(3) != 0) continue;
      std::string text;
      for (size_t n = 1 + pick(3); n > 0; --n) text += patterns[pick(patterns.size())] + "\n";
      repo.write(d + ".gitignore", text);
      // An ignore file left untracked applies all the same, and is itself an untracked entry
      // unless a pattern hides it.
      if (pick(2) == 0) tracked.push_back(d + ".gitignore");
    }
    if (pick(2) == 0) repo.write(".git/info/exclude", patterns[pick(patterns.size())] + "\n");
    if (pick(2) == 0) {
      fs::create_directories(repo.home() / ".config/git");
      std::ofstream(repo.home() / ".config/git/ignore") << patterns[pick(patterns.size())] << "\n";
    }
    if (pick(2) == 0) repo.run({"init", "-q", dirs[pick(dirs.size())] + "nested_empty"});
    if (pick(2) == 0) {
      std::string nested = dirs[pick(dirs.size())] + "nested_full";
      repo.run({"init", "-q", nested});
      repo.write(nested + "/inside.c");
    }
    // Lives up to its name only if a drawn pattern covers a.log; otherwise the folder counts.
    if (pick(2) == 0) repo.write(dirs[pick(dirs.size())] + "only_ignored/a.log");
    if (pick(2) == 0) {
      std::string deep = dirs[pick(dirs.size())];
      for (int i = 0; i < 30; ++i) deep += "z/";
      repo.write(deep + "f0.c");
      // With f1.c tracked at the bottom, normal mode has to go down the whole chain; without it,
      // the chain can collapse at its first folder.
      if (pick(2) == 0) {
        repo.write(deep + "f1.c");
        tracked.push_back(deep + "f1.c");
      }
    }
    if (pick(2) == 0) fs::create_symlink("f0.c", repo.path() / "link_f");
    repo.commit(tracked);
    repo.expect_as_git("seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace rg::git

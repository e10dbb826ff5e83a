#include "walk/walker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "support/temp_dir.h"

namespace cotal::walk {
namespace {

namespace fs = std::filesystem;

// The files found below `root`, relative to it and sorted.
std::vector<std::string> walk(const fs::path& root, WalkOptions options = {}) {
  options.root = root.string();
  if (!options.global_excludes) options.global_excludes = (root / "no-global-excludes").string();
  options.threads = 4;
  std::vector<std::string> out;
  for (const std::string& f : walk_files(options).files)
    out.push_back(fs::path(f).lexically_relative(root).string());
  std::sort(out.begin(), out.end());
  return out;
}

using Files = std::vector<std::string>;

TEST(Walker, HonoursIgnoreFilesWithTheirPrecedence) {
  rg::test::TempDir dir;
  fs::path root = dir.path() / "repo";
  fs::create_directories(root / ".git/info");
  dir.write("repo/.git/info/exclude", "excluded.c\n");
  dir.write("repo/.gitignore", "*.o\nbuild/\n!keep.o\n");
  dir.write("repo/.ignore", "ignored_by_ignore.c\n!reincluded.o\n");
  dir.write("repo/.cotalgnore", "secret.c\n");
  dir.write("repo/sub/.gitignore", "!sub_keep.o\nlocal.c\n");
  for (const char* f :
       {"main.c", "a.o", "keep.o", "reincluded.o", "excluded.c", "ignored_by_ignore.c", "secret.c",
        "build/x.c", "sub/local.c", "sub/sub_keep.o", "sub/other.o", "other/local.c"})
    dir.write(std::string("repo/") + f, "x");
  EXPECT_EQ(walk(root),
            (Files{"keep.o", "main.c", "other/local.c", "reincluded.o", "sub/sub_keep.o"}));
}

TEST(Walker, HiddenEntriesAndTheRootItself) {
  rg::test::TempDir dir;
  fs::path root = dir.path() / ".config-like";
  dir.write(".config-like/.hidden/a.rs", "x");
  dir.write(".config-like/.b.rs", "x");
  dir.write(".config-like/c.rs", "x");
  dir.write(".config-like/.gitignore", "!.hidden\n");  // a rule does not un-hide
  EXPECT_EQ(walk(root), Files{"c.rs"});
  WalkOptions hidden;
  hidden.include_hidden = true;
  EXPECT_EQ(walk(root, hidden), (Files{".b.rs", ".gitignore", ".hidden/a.rs", "c.rs"}));
}

TEST(Walker, ExclusionPatternsMatchTheWalkedPath) {
  rg::test::TempDir dir;
  fs::path root = dir.path() / "r";
  for (const char* f : {"src/vendor/v.c", "vendor/w.c", "src/main.c", "lib/x.h", "lib/y.c"})
    dir.write(std::string("r/") + f, "x");
  WalkOptions bare;
  bare.excludes = {"vendor"};
  EXPECT_EQ(walk(root, bare), (Files{"lib/x.h", "lib/y.c", "src/main.c"}));
  WalkOptions inner;
  inner.excludes = {"src/vendor"};  // the root is absolute: matches nothing
  EXPECT_EQ(walk(root, inner).size(), 5u);
  WalkOptions starred;
  starred.excludes = {"**/src/vendor", "*.{h,x}", "[broken"};
  EXPECT_EQ(walk(root, starred), (Files{"lib/y.c", "src/main.c", "vendor/w.c"}));
}

TEST(Walker, RelativeRootMatchesPatternsWithSlashes) {
  rg::test::TempDir dir;
  dir.write("src/vendor/v.c", "x");
  dir.write("src/main.c", "x");
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  WalkOptions options;
  options.root = ".";
  options.excludes = {"src/vendor"};
  options.global_excludes = "/nonexistent";
  auto files = walk_files(options).files;
  fs::current_path(cwd);
  EXPECT_EQ(files, Files{"./src/main.c"});
}

TEST(Walker, LinksFifosAndNestedRepositories) {
  rg::test::TempDir dir;
  fs::path root = dir.path() / "r";
  dir.write("r/real.c", "x");
  dir.write("outside/o.c", "x");
  fs::create_symlink(root / "real.c", root / "link.c");
  fs::create_directory_symlink(dir.path() / "outside", root / "linkdir");
  ASSERT_EQ(mkfifo((root / "fifo.c").c_str(), 0600), 0);
  dir.write("r/.gitignore", "*.gen\n");
  dir.write("r/nested/.git/HEAD", "ref: refs/heads/main\n");
  dir.write("r/nested/.gitignore", "skip.c\n");
  dir.write("r/nested/a.gen", "x");
  dir.write("r/nested/skip.c", "x");
  dir.write("r/nested/keep.c", "x");
  EXPECT_EQ(walk(root), (Files{"nested/keep.c", "real.c"}));
}

TEST(Walker, GitignoreAboveTheWorkTreeDoesNotApplyButIgnoreFilesDo) {
  rg::test::TempDir dir;
  dir.write(".gitignore", "*\n");  // a home folder kept as a repository
  dir.write(".ignore", "from_ancestor.c\n");
  dir.write("work/.git/HEAD", "x");
  dir.write("work/main.c", "x");
  dir.write("work/from_ancestor.c", "x");
  EXPECT_EQ(walk(dir.path() / "work"), Files{"main.c"});
}

TEST(Walker, LinkedWorkTreeReadsTheCommonInfoExclude) {
  rg::test::TempDir dir;
  dir.write("main/.git/info/exclude", "common.c\n");
  dir.write("main/.git/worktrees/wt/commondir", "../..\n");
  dir.write("wt/.git", "gitdir: " + (dir.path() / "main/.git/worktrees/wt").string() + "\n");
  dir.write("wt/common.c", "x");
  dir.write("wt/kept.c", "x");
  EXPECT_EQ(walk(dir.path() / "wt"), Files{"kept.c"});
}

TEST(Walker, GlobalExcludesAreTheLastSource) {
  rg::test::TempDir dir;
  dir.write("global-ignore", "*.bak\nwanted.c\n");
  dir.write("r/.git/HEAD", "x");
  dir.write("r/.gitignore", "!wanted.c\n");
  dir.write("r/x.bak", "x");
  dir.write("r/wanted.c", "x");
  WalkOptions options;
  options.global_excludes = (dir.path() / "global-ignore").string();
  EXPECT_EQ(walk(dir.path() / "r", options), Files{"wanted.c"});
}

TEST(Walker, AThreadThatCannotStartFailsTheWalk) {
  // Only a user other than root can be held to a thread limit; root can become one.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the walk as a limited user";
  rg::test::TempDir dir;
  dir.write("r/a.c", "x");
  // Walkers start as folders wait for one: four folders found at once, readable by the limited
  // user, ask for more than one.
  for (const char* sub : {"r/d1/b.c", "r/d2/b.c", "r/d3/b.c", "r/d4/b.c"}) dir.write(sub, "x");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A user of its own whose limit lets this process start one thread and no second one.
    constexpr uid_t kUser = 54321;
    const rlimit limit{2, 2};
    if (::setgid(kUser) != 0 || ::setuid(kUser) != 0 || ::setrlimit(RLIMIT_NPROC, &limit) != 0)
      ::_exit(3);
    WalkOptions options;
    options.root = (dir.path() / "r").string();
    options.global_excludes = "/nonexistent";
    options.threads = 4;
    try {
      walk_files(options);
    } catch (const std::system_error&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the walk ended the process";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the walk succeeded; 3: no limited user";
}

}  // namespace
}  // namespace cotal::walk

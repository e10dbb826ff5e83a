// Pending and submodules: what a submodule's own state and its ignore settings count, against
// git status.
#include <gtest/gtest.h>

#include <filesystem>

#include "pending_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::expect_counts;
using test::pending_of;
using test::TestRepo;
using test::text;
using test::tracked_repo;
namespace fs = std::filesystem;

// A clone of `tracked_repo()` with `sub`, a submodule at the same commit as its origin.
TestRepo with_submodule(TestRepo& origin_holder) {
  origin_holder = tracked_repo();
  TestRepo repo = tracked_repo();
  repo.run({"-c", "protocol.file.allow=always", "submodule", "add", "-q",
            origin_holder.path().string(), "sub"});
  repo.run({"commit", "-q", "-m", "sub"});
  return repo;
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
    // Staged inside the submodule (its index against its HEAD): "edit" a tracked file's change,
    // "new" a new file, "intent" a new file added with -N; nullptr nothing.
    const char* staged_inside = nullptr;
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
      {"a change staged inside", nullptr, nullptr, false, false, 1, nullptr, nullptr, false,
       "edit"},
      {"a new file staged inside", nullptr, nullptr, false, false, 1, nullptr, nullptr, false,
       "new"},
      {"a new file added inside with intent to add", nullptr, nullptr, false, false, 1, nullptr,
       nullptr, false, "intent"},
      {"staged inside, untracked files ignored", "untracked", nullptr, false, false, 1, nullptr,
       nullptr, false, "new"},
      {"staged inside, untracked files not shown", nullptr, nullptr, false, false, 1, nullptr, "no",
       false, "edit"},
      {"staged inside, dirty ignored", "dirty", nullptr, false, false, 0, nullptr, nullptr, false,
       "edit"},
      {"staged inside, diff.ignoreSubmodules dirty", nullptr, nullptr, false, false, 0, "dirty",
       nullptr, false, "new"},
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
    if (row.staged_inside) {
      const std::string what = row.staged_inside;
      const std::string file = what == "edit" ? "a.txt" : "staged.txt";
      sub.write(file, "staged inside\n");
      if (what == "intent")
        sub.run({"add", "-N", file});
      else
        sub.run({"add", file});
    }
    expect_counts(repo, {0, 0, row.modified});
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

TEST(CountPending, ReadsGitmodulesWhereGitReadsIt) {
  // `.gitmodules` gone from the work tree: git reads the index's copy, else HEAD's.
  struct Row {
    const char* what;
    std::function<void(const TestRepo&)> change;
    PendingInfo expected;
  };
  const Row rows[] = {
      {"in the work tree", [](const TestRepo&) {}, {0, 0, 0}},
      {"only in the index",
       [](const TestRepo& r) { fs::remove(r.path() / ".gitmodules"); },
       {0, 1, 0}},
      {"only in HEAD",
       [](const TestRepo& r) {
         r.run({"rm", "-q", ".gitmodules"});
       },
       {0, 0, 0}},
      {"the index's copy differs from HEAD's",
       [](const TestRepo& r) {
         r.run({"config", "-f", ".gitmodules", "submodule.sub.ignore", "none"});
         r.run({"add", ".gitmodules"});
         fs::remove(r.path() / ".gitmodules");
       },
       {0, 1, 1}},
      {"a folder in its place",
       [](const TestRepo& r) {
         fs::remove(r.path() / ".gitmodules");
         fs::create_directory(r.path() / ".gitmodules");
         r.write(".gitmodules/x", "x");
       },
       {0, 0, 2}},  // the file's type change, and the submodule without settings
      {"a link to a file of settings",
       [](const TestRepo& r) {
         fs::rename(r.path() / ".gitmodules", r.path() / "modules");
         fs::create_symlink("modules", r.path() / ".gitmodules");
       },
       {1, 0, 1}},
      {"a link to nothing",
       [](const TestRepo& r) {
         fs::remove(r.path() / ".gitmodules");
         fs::create_symlink("nothing", r.path() / ".gitmodules");
       },
       {0, 0, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestRepo origin;
    TestRepo repo = with_submodule(origin);
    repo.run({"config", "-f", ".gitmodules", "submodule.sub.ignore", "all"});
    repo.run({"commit", "-q", "-am", "ignore"});
    TestRepo::at(repo.path() / "sub").write("b.txt", "edited\n");
    row.change(repo);
    expect_counts(repo, row.expected);
  }
}

}  // namespace
}  // namespace rg

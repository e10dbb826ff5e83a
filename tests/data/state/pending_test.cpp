#include "data/state/pending.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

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
  auto pending = git::count_pending(repo.open().get(), std::nullopt);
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
    const char* what;
    const char* config_ignore;   // in .git/config; nullptr: unset
    const char* modules_ignore;  // in .gitmodules; nullptr: unset
    bool new_commit;             // the submodule's HEAD moved
    bool untracked_inside;       // an untracked file inside the submodule
    uint64_t modified;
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
    TestRepo sub = TestRepo::at(repo.path() / "sub");
    if (row.new_commit) sub.commit("a.txt", "moved on\n");
    if (row.untracked_inside) sub.write("scratch.txt", "s");
    EXPECT_EQ(text(pending_of(repo)), text({0, 0, row.modified}));
    EXPECT_EQ(text(pending_of(repo)), text(git_pending(repo)));
  }
}

TEST(CountPending, AnUnknownMandatoryExtensionFailsInGitsWords) {
  TestRepo repo = tracked_repo();
  repo.add_index_extension("abcd");
  auto pending = git::count_pending(repo.open().get(), std::nullopt);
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

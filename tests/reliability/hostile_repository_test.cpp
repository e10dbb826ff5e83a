// Hostile repositories, end to end: damaged object stores, odd references and layouts. Each
// gives the summary or the error value the run prescribes, never a crash or a hang.
#include <sys/stat.h>

#include <fstream>

#include "hostile.h"
#include "support/hand_pack.h"

namespace rg {
namespace {

namespace fs = std::filesystem;

fs::path object_path(const test::TestRepo& dir, const std::string& id) {
  return dir.path() / ".git/objects" / id.substr(0, 2) / id.substr(2);
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Three commits touching two files, so the walk and the churn have objects to read.
test::TestRepo make_history() {
  test::TestRepo repo = test::make_repository({{"a.txt", "one\n"}, {"src/b.rs", "fn b() {}\n"}});
  repo.write("a.txt", "one\ntwo\n");
  repo.commit("second", test::kFixtureDate);
  repo.write("src/b.rs", "fn b() {}\nfn c() {}\n");
  repo.commit("third", test::kFixtureDate);
  return repo;
}

TEST(HostileRepository, EmptyRepositoryFailsToTraverseHistory) {
  const test::TestRepo dir;
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  EXPECT_TRUE(test::orderly(r));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(test::first_error_line(r), "Error: Failed to traverse Git commit history");
}

TEST(HostileRepository, TruncatedPackFile) {
  const test::TestRepo dir = make_history();
  test::git(dir.path(), {"repack", "-adq"});
  test::git(dir.path(), {"prune-packed"});
  int packs = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() / ".git/objects/pack")) {
    if (entry.path().extension() != ".pack") continue;
    ++packs;
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    fs::resize_file(entry.path(), fs::file_size(entry.path()) / 2);
  }
  ASSERT_EQ(packs, 1);
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  EXPECT_TRUE(test::orderly(r));
}

// A pack index whose fanout decreases, beside loose copies of every object so the Git library
// still reads the history: the pack reader of the walk and the churn bisected outside the id
// table and crashed. Such a pack is now left to the library.
TEST(HostileRepository, PackIndexWithDecreasingFanout) {
  const test::TestRepo dir = make_history();
  test::RunSpec pack;
  pack.argv = {"sh", "-c",
               "git rev-list --objects --all | git pack-objects -q .git/objects/pack/pack"};
  pack.cwd = dir.path();
  ASSERT_EQ(test::run(pack).exit_code, 0);
  int indexes = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() / ".git/objects/pack")) {
    if (entry.path().extension() != ".idx") continue;
    ++indexes;
    std::string index = test::read_file(entry.path());
    ASSERT_GT(index.size(), 8u + 1024u);
    // Buckets alternately claim none and two billion objects; the last keeps the count.
    for (size_t bucket = 0; bucket < 255; ++bucket)
      index.replace(8 + bucket * 4, 4,
                    bucket % 2 ? std::string("\x7f\xff\xff\xff", 4) : std::string(4, '\0'));
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    dir.write(fs::relative(entry.path(), dir.path()).string(), index);
  }
  ASSERT_EQ(indexes, 1);
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_NE(r.out.find("\"numberOfCommits\": 3,"), std::string::npos) << r.out;
}

// A missing object of each kind the walk and the churn read: the newest commit's tree, the
// blob it changed, and the root commit (the parent of the second).
TEST(HostileRepository, MissingObjects) {
  struct Case {
    const char* name;
    const char* object;  // rev-parse argument naming the object removed
  };
  for (const Case& c : {Case{"tree", "HEAD^{tree}"}, Case{"blob", "HEAD:src/b.rs"},
                        Case{"subtree", "HEAD:src"}, Case{"root commit", "HEAD~2"}}) {
    SCOPED_TRACE(c.name);
    const test::TestRepo dir = make_history();
    const std::string id = trimmed(test::git(dir.path(), {"rev-parse", c.object}));
    ASSERT_TRUE(fs::remove(object_path(dir, id)));
    const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
    EXPECT_TRUE(test::orderly(r));
  }
}

// Raw commit objects that git itself would not write, made the top of main.
TEST(HostileRepository, MalformedAuthorLines) {
  for (const char* author :
       {"author nobody 1700000000 +0000", "author <> x y",
        "author A <a@b.c> 99999999999999999999999 +0000", "author A <a@b.c> 1700000000 +99999",
        "author \xff\xfe <\xc3> 1 -0000"}) {
    SCOPED_TRACE(author);
    const test::TestRepo dir = test::make_repository({{"a.txt", "x\n"}});
    const std::string tree = trimmed(test::git(dir.path(), {"rev-parse", "HEAD^{tree}"}));
    const std::string raw =
        "tree " + tree + "\n" + author + "\ncommitter C <c@d.e> 1700000000 +0000\n\nodd author\n";
    dir.write("raw-commit", raw);
    const std::string id = trimmed(
        test::git(dir.path(), {"hash-object", "-t", "commit", "-w", "--literally", "raw-commit"}));
    fs::remove(dir.path() / "raw-commit");
    test::git(dir.path(), {"update-ref", "refs/heads/main", id});
    const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
    EXPECT_TRUE(test::orderly(r));
    if (r.exit_code != 0) {
      EXPECT_EQ(test::first_error_line(r), "Error: Failed to traverse Git commit history");
    }
  }
}

// One commit naming 200,000 co-authors: crediting them must stay linear in their number.
TEST(HostileRepository, CommitWithTwoHundredThousandCoAuthors) {
  const test::TestRepo dir = test::make_repository({{"a.txt", "x\n"}});
  std::string message = "subject\n\nbody\n\n";
  for (int i = 0; i < 200000; ++i)
    message += "Co-authored-by: P" + std::to_string(i) + " <p" + std::to_string(i) + "@x>\n";
  dir.write("message", message);
  test::git(dir.path(), {"commit", "-q", "--allow-empty", "-F", "message"});
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_NE(r.out.find("\"totalNumberOfAuthors\": 200001"), std::string::npos) << r.out;
}

TEST(HostileRepository, TenThousandTags) {
  const test::TestRepo dir = test::make_repository({{"a.txt", "x\n"}});
  const std::string head = trimmed(test::git(dir.path(), {"rev-parse", "HEAD"}));
  std::string packed = "# pack-refs with: peeled fully-peeled sorted \n";
  for (int i = 0; i < 10000; ++i) packed += head + " refs/tags/v1.0." + std::to_string(i) + "\n";
  dir.write(".git/packed-refs", packed);
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_NE(r.out.find("\"numberOfTags\": 10000"), std::string::npos) << r.out;
}

TEST(HostileRepository, DetachedHeadOnOrphanCommit) {
  const test::TestRepo dir = make_history();
  const std::string tree = trimmed(test::git(dir.path(), {"rev-parse", "HEAD~1^{tree}"}));
  const std::string orphan = trimmed(test::git(dir.path(), {"commit-tree", tree, "-m", "orphan"}));
  test::git(dir.path(), {"checkout", "-q", "--detach", orphan});
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  ASSERT_TRUE(test::summary(r));
  EXPECT_NE(r.out.find("\"shortCommitId\": \"" + orphan.substr(0, 7) + "\""), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"numberOfCommits\": 1,"), std::string::npos) << r.out;
}

// Two objects stored as REF_DELTA entries whose bases are each other, which the Git library
// resolves without end, its memory growing: ids 11...11 and 22...22, both in one pack or one in
// each of two packs.
const std::string kLoopFirst(20, '\x11'), kLoopSecond(20, '\x22');
const std::string kLoopDelta("\x05\x05\x05hello", 8);  // sizes 5 -> 5, then 5 bytes inserted

void write_delta_loop(const test::TestRepo& dir, bool across_packs) {
  const fs::path pack_dir = dir.path() / ".git/objects/pack";
  const test::RefDeltaEntry first{kLoopFirst, kLoopSecond, kLoopDelta};
  const test::RefDeltaEntry second{kLoopSecond, kLoopFirst, kLoopDelta};
  if (across_packs) {
    test::write_ref_delta_pack(pack_dir, "loop-a", {first});
    test::write_ref_delta_pack(pack_dir, "loop-b", {second});
  } else {
    test::write_ref_delta_pack(pack_dir, "loop", {first, second});
  }
}

// Runs the program in `dir`, killed well before ctest's own time-out (the loop that the tests
// below guard against eats memory at hundreds of megabytes a second): it must fail with exactly
// `err`.
void expect_run_fails_with(const test::TestRepo& dir, const std::string& err) {
  const test::RunResult r = test::run_binary(
      "timeout", {"-s", "KILL", "30", REPOGLIM_BINARY, "-o", "json"}, dir.path(), {});
  EXPECT_TRUE(test::orderly(r));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, err);
}

std::string not_found(const std::string& id) {
  return "An object with id " + id + " could not be found";
}

// A tag on an object that cannot be looked up: one of a loop of deltas, and one that is simply
// absent. Peeled through our own reader, both end the run at once in the same words.
TEST(HostileRepository, TagOnAnObjectThatCannotBeLookedUp) {
  const test::TestRepo dir = test::make_repository({{"a.txt", "x\n"}});
  write_delta_loop(dir, false);

  for (const std::string& target : {std::string(40, '1'), std::string(40, '3')}) {
    SCOPED_TRACE(target);
    dir.write(".git/refs/tags/v1", target + "\n");
    expect_run_fails_with(dir, "Error: " + not_found(target) + "\n");
  }
}

// The loop split between two packs: each entry's base is found only in the other pack. Neither
// git nor the library reads a delta whose base lies outside its own pack (git takes the object
// for missing), so there is no loop to follow: the library's error ends the run at once.
TEST(HostileRepository, TagOnADeltaLoopAcrossTwoPacks) {
  const test::TestRepo dir = test::make_repository({{"a.txt", "x\n"}});
  write_delta_loop(dir, true);
  dir.write(".git/refs/tags/v1", std::string(40, '2') + "\n");
  expect_run_fails_with(dir,
                        "Error: invalid pack file - base entry delta is not in the same pack\n");
}

// HEAD's branch on one of a loop of deltas: the walk cannot start.
TEST(HostileRepository, HeadOnADeltaLoop) {
  const test::TestRepo dir = test::make_repository({{"a.txt", "x\n"}});
  write_delta_loop(dir, false);
  dir.write(".git/refs/heads/main", std::string(40, '1') + "\n");
  expect_run_fails_with(dir, "Error: Failed to traverse Git commit history\n\nCaused by:\n    " +
                                 not_found(std::string(40, '1')) + "\n");
}

// The latest tag on a commit the walk did not reach, whose parent is one of a loop of deltas:
// the count of Unreleased commits reads that parent itself.
TEST(HostileRepository, UnreachedTaggedCommitWithAParentOnADeltaLoop) {
  const test::TestRepo dir = make_history();
  write_delta_loop(dir, false);
  const std::string tree = trimmed(test::git(dir.path(), {"rev-parse", "HEAD^{tree}"}));
  dir.write("raw-commit", "tree " + tree + "\nparent " + std::string(40, '1') +
                              "\nauthor A <a@b.c> 1800000000 +0000\n"
                              "committer C <c@d.e> 1800000000 +0000\n\nside\n");
  const std::string id = trimmed(
      test::git(dir.path(), {"hash-object", "-t", "commit", "-w", "--literally", "raw-commit"}));
  fs::remove(dir.path() / "raw-commit");
  dir.write(".git/refs/tags/v1", id + "\n");
  expect_run_fails_with(dir, "Error: " + not_found(std::string(40, '1')) + "\n");
}

// `mailmap.blob` naming one of a loop of deltas, or a path in a tree that is one: that source
// of the mailmap fails at once and is passed over, with no more memory than a run without it,
// while the work tree's `.mailmap` and `mailmap.file` still apply.
TEST(HostileRepository, MailmapBlobOnADeltaLoop) {
  const test::TestRepo dir = test::make_repository({{".mailmap", "Tree Name <ada@example.com>\n"}});
  dir.write("a.txt", "two\n");
  test::git(dir.path(), {"add", "-A"});
  test::git(dir.path(), {"commit", "-q", "-m", "second"},
            {{"GIT_AUTHOR_NAME", "Bo"}, {"GIT_AUTHOR_EMAIL", "bo@example.com"}});
  dir.write(".git/file.map", "File Name <bo@example.com>\n");
  test::git(dir.path(), {"config", "mailmap.file", (dir.path() / ".git/file.map").string()});
  write_delta_loop(dir, false);
  // A churn pool as large as the history, so that the churn does not depend on when the walk
  // ends and the two documents can be compared whole.
  auto run = [&] {
    return test::run_binary(
        "timeout", {"-s", "KILL", "30", REPOGLIM_BINARY, "-o", "json", "--churn-pool-size", "2"},
        dir.path(), {});
  };
  const test::RunResult healthy = run();
  ASSERT_TRUE(test::summary(healthy));

  for (const std::string& spec : {std::string(40, '1'), std::string(40, '2') + ":a.txt"}) {
    SCOPED_TRACE(spec);
    test::git(dir.path(), {"config", "mailmap.blob", spec});
    const test::RunResult r = run();
    ASSERT_TRUE(test::summary(r));
    EXPECT_NE(r.out.find("\"Tree Name\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"File Name\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out, healthy.out);
    // The loop, followed, grows by hundreds of megabytes a second.
    EXPECT_LT(r.peak_kib, healthy.peak_kib + 64 * 1024);
  }
}

// A `.git` file naming no repository (or itself, or a device) is no repository there; one that
// is not a `.git` file at all is the library's error.
TEST(HostileRepository, GitFilePointingNowhere) {
  struct Case {
    const char* content;
    bool found_nothing;  // "Could not find a git repository", else the library's message
  };
  for (const Case& c :
       {Case{"gitdir: /nonexistent/repository\n", true}, Case{"gitdir: .git\n", true},
        Case{"gitdir: ../work\n", true}, Case{"gitdir: /dev/null\n", true},
        Case{"gitdir: \n", false}, Case{"garbage", false}}) {
    SCOPED_TRACE(c.content);
    test::TempDir dir;
    dir.write("work/.git", c.content);
    const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path() / "work");
    EXPECT_TRUE(test::orderly(r));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(test::first_error_line(r).rfind("Error: Could not find a git repository in ", 0) == 0,
              c.found_nothing)
        << r.err;
  }
}

// The status comparison cannot start on an index it cannot read: the library's error ends the
// run.
TEST(HostileRepository, IndexOfUnsupportedVersion) {
  const test::TestRepo dir = test::make_repository({{"a.txt", "x\n"}});
  // Signature, version 99, no entries, and a checksum that is not one.
  std::string index("DIRC\0\0\0\x63\0\0\0\0", 12);
  index += std::string(20, '\0');
  dir.write(".git/index", index);
  const test::RunResult r = test::run_repoglim({"-o", "json"}, dir.path());
  EXPECT_TRUE(test::orderly(r));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(test::first_error_line(r).find("index"), std::string::npos) << r.err;
}

// The path reaches the Git library, the walker and the printed project name unchanged.
TEST(HostileRepository, PathWithSpacesAndQuotes) {
  test::TempDir outer;
  const fs::path repo = outer.path() / "my 'odd' \"repo\" $(x) `y`";
  fs::create_directories(repo);
  test::git(repo, {"init", "-q", "-b", "main"});
  std::ofstream(repo / "main.rs") << "fn main() {}\n";
  test::git(repo, {"add", "-A"});
  test::git(repo, {"commit", "-q", "-m", "first"});
  const test::RunResult in_repo = test::run_repoglim({"-o", "json"}, repo);
  ASSERT_TRUE(test::summary(in_repo));
  const test::RunResult by_argument =
      test::run_repoglim({repo.string(), "-o", "json"}, outer.path());
  ASSERT_TRUE(test::summary(by_argument));
  EXPECT_EQ(in_repo.out, by_argument.out);
  EXPECT_NE(in_repo.out.find("\"Rust\""), std::string::npos) << in_repo.out;
}

}  // namespace
}  // namespace rg

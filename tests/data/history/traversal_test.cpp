/*
 * Checks the commit walk against git itself and against hand-computed results. Small histories are
 * built with the git command, opened through open_repository and summarised by collect_history;
 * counts, times, authors and parents are then compared with the output of git shortlog, log and
 * rev-list. The remaining tests cover the author filter, a shallow clone, names that are not
 * UTF-8, and the error chains for histories or channels that break.
 */
#include "data/history/traversal.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/history/commit_header.h"
#include "data/history/history.h"
#include "data/history/mailmap.h"
#include "data/history/repository.h"
#include "model/run_options.h"
#include "support/process.h"
#include "support/test_repo.h"
#include "util/user_regex.h"

namespace rg::git {
namespace {

using test::Person;

const Person kAda{"Ada Tester", "ada@example.com"};
// Same person as kAda in other letter case; the fixture's mailmap is what makes the two count as
// one.
const Person kAdaUpper{"ada tester", "ADA@Example.com"};
const Person kBob{"Bob", "bob@example.com"};
const Person kCyd{"Cyd", "cyd@example.com"};

// "name <email>" -> count
std::map<std::string, uint64_t> counts_of(const AuthorCounts& counts) {
  // A sorted map of plain strings makes the result comparable with shortlog's, whatever order
  // either side produces.
  std::map<std::string, uint64_t> out;
  for (const auto& [id, n] : counts) out[id.name + " <" + id.email + ">"] = n;
  return out;
}

std::map<std::string, uint64_t> shortlog(const test::TestRepo& repo,
                                         std::vector<std::string> extra = {}) {
  // Grouping by author and by co-author trailer together credits a person once per commit, even
  // when the author is also listed as co-author. That is the counting rule the walk is held to.
  std::vector<std::string> args{"shortlog", "-sne", "--group=author",
                                "--group=trailer:co-authored-by"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("HEAD");
  std::istringstream lines(repo.run_git(args));
  std::map<std::string, uint64_t> out;
  for (std::string line; std::getline(lines, line);) {
    // A line holds a right-aligned count, a tab and the identity. The number parser skips the
    // leading spaces, so the part before the tab can be passed as it is.
    size_t tab = line.find('\t');
    out[line.substr(tab + 1)] = std::stoull(line.substr(0, tab));
  }
  return out;
}

std::vector<int64_t> log_times(const test::TestRepo& repo, std::vector<std::string> extra = {}) {
  // Committer times, newest first, in the order git log walks from HEAD.
  std::vector<std::string> args{"log", "--format=%ct"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::istringstream lines(repo.run_git(args));
  std::vector<int64_t> out;
  for (std::string line; std::getline(lines, line);) out.push_back(std::stoll(line));
  return out;
}

uint64_t rev_count(const test::TestRepo& repo, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"rev-list", "--count"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("HEAD");
  return std::stoull(repo.run_git(args));
}

// A history with a merge, co-authors, a mailmap merging letter cases and a repeated co-author.
class History : public ::testing::Test {
 protected:
  // Six commits, 100 seconds apart so that their order by time is never in doubt. Ada gets 4
  // credits (root, co-author of second, main work, merge), Bob 2 (second, tip) and Cyd 2 (side
  // work, co-author of tip). The Signed-off-by line on the tip earns nothing. Changing a commit
  // here changes the numbers expected in the tests below.
  void SetUp() override {
    test::isolate_git_library();
    repo.write(".mailmap", "Ada Tester <ada@example.com> <ada@example.com>\n");
    repo.write("a.txt", "1");
    repo.commit("root", 1'600'000'000, kAda);
    repo.write("a.txt", "2");
    repo.commit(
        "second\n\nCo-authored-by: Bob <bob@example.com>\n"
        "Co-authored-by: ada tester <ADA@example.COM>\n",
        1'600'000'100, kBob);
    repo.run_git({"checkout", "-q", "-b", "side"});
    repo.write("side.txt", "s");
    repo.commit("side work", 1'600'000'200, kCyd);
    repo.run_git({"checkout", "-q", "main"});
    repo.write("b.txt", "b");
    repo.commit("main work", 1'600'000'300, kAdaUpper);
    // The merge bypasses commit(), so its dates are passed by hand. Its author is the git helper's
    // default identity, which the counts below take to be Ada.
    repo.run_git(
        {"merge", "-q", "--no-ff", "-m", "merge side", "side"},
        {{"GIT_COMMITTER_DATE", "@1600000400 +0000"}, {"GIT_AUTHOR_DATE", "@1600000400 +0000"}});
    repo.write("c.txt", "c");
    repo.commit(
        "tip\n\nSigned-off-by: Cyd <cyd@example.com>\nCo-authored-by: Cyd <cyd@example.com>\n",
        1'600'000'500, kBob);
  }

  // Opens the repository afresh for each call, after the test has added its own commits. The
  // opened handle goes out of scope on return, while the summary is still in use by the caller.
  Result<CommitSummary> collect(const InfoOptions& options = {}) {
    Result<OpenedRepository> opened = open_repository(repo.path());
    EXPECT_TRUE(opened.ok());
    return collect_history(opened->repo.get(), options);
  }

  test::TestRepo repo;
};

TEST_F(History, AgreesWithGitOnCountsTimesAndAuthors) {
  for (bool no_merges : {false, true}) {
    InfoOptions options;
    options.no_merges = no_merges;
    // Larger than the history, so the pool reported at the end of the loop is the number of
    // commits counted: 6, or 5 without merges.
    options.churn_pool_size = 100;
    std::vector<std::string> extra;
    if (no_merges) extra.push_back("--no-merges");
    Result<CommitSummary> summary = collect(options);
    ASSERT_TRUE(summary.ok()) << summary.error().message();
    EXPECT_EQ(summary->total_number_of_commits, rev_count(repo, extra)) << no_merges;
    EXPECT_EQ(summary->commit_times, log_times(repo, extra)) << no_merges;
    EXPECT_EQ(counts_of(summary->author_counts), shortlog(repo, extra)) << no_merges;
    EXPECT_EQ(summary->total_number_of_authors, summary->author_counts.size());
    // Root and tip are not merges, so both passes expect the same first and last times.
    EXPECT_EQ(summary->last_change_time, 1'600'000'500);
    EXPECT_EQ(summary->first_commit_time, 1'600'000'000);
    EXPECT_EQ(summary->churn_pool_size, summary->total_number_of_commits);
  }
}

TEST_F(History, KeepsTheParentsOfEveryWalkedCommit) {
  InfoOptions options;
  options.no_merges = true;
  Result<CommitSummary> summary = collect(options);
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary->parents.size(), 6u);  // the skipped merge is walked all the same
  std::istringstream lines(repo.run_git({"rev-list", "--parents", "HEAD"}));
  // Each line is a commit followed by its parents. The root's line has no parents, yet the lookup
  // must still succeed and give an empty list.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string commit, parent;
    words >> commit;
    std::vector<std::string> expected, got;
    while (words >> parent) expected.push_back(parent);
    std::vector<ObjectId> parents;
    ASSERT_TRUE(summary->parents.parents_of(*parse_hex_id(commit), parents)) << commit;
    for (const ObjectId& p : parents) got.push_back(p.hex());
    // Order counts: the first parent of the merge has to stay first.
    EXPECT_EQ(got, expected) << commit;
  }
}

TEST_F(History, IgnoreAuthorDropsACommitOnlyWhenEveryIdentityMatches) {
  struct Case {
    const char* pattern;
    uint64_t commits;
    std::map<std::string, uint64_t> authors;
  };
  // In the first case Bob loses his credits, but both his commits stay, one through Ada and the
  // other through Cyd. In the last, "y" matches only Cyd: side work goes, leaving 5 commits, and
  // the co-author credit on the tip goes as well.
  const Case cases[] = {
      // The second commit is Bob's with co-authors Bob and Ada: Ada keeps it.
      {"^Bob$", 6, {{"Ada Tester <ada@example.com>", 4}, {"Cyd <cyd@example.com>", 2}}},
      {"Ada|Bob|Cyd", 0, {}},
      {"y", 5, {{"Ada Tester <ada@example.com>", 4}, {"Bob <bob@example.com>", 2}}},
  };
  for (const Case& c : cases) {
    Result<UserRegex> regex = UserRegex::compile(c.pattern);
    ASSERT_TRUE(regex.ok());
    InfoOptions options;
    options.ignore_author = *regex;
    Result<CommitSummary> summary = collect(options);
    ASSERT_TRUE(summary.ok()) << summary.error().message();
    EXPECT_EQ(summary->total_number_of_commits, c.commits) << c.pattern;
    EXPECT_EQ(summary->commit_times.size(), c.commits) << c.pattern;
    EXPECT_EQ(counts_of(summary->author_counts), c.authors) << c.pattern;
    // Filtering out everything is a success with zero times and no file changes, unlike a
    // repository without commits, which is an error.
    if (c.commits == 0) {
      EXPECT_EQ(summary->last_change_time, 0);
      EXPECT_EQ(summary->first_commit_time, 0);
      EXPECT_TRUE(summary->file_changes.empty());
    }
  }
}

TEST_F(History, AnIgnoreAuthorMatchThatHitsALimitIsAnErrorNamingTheOption) {
  // Catastrophic backtracking on a long name: the match limit stops it, and the walk says so.
  Result<UserRegex> regex = UserRegex::compile("^(a|aa)+$");
  ASSERT_TRUE(regex.ok());
  InfoOptions options;
  options.ignore_author = *regex;
  repo.write("d.txt", "d");
  // The closing "!" makes the match fail only at the very end, so the engine tries the countless
  // ways to split 60 letters into ones and twos until the limit stops it.
  repo.commit("long name", 1'600'000'600, {std::string(60, 'a') + "!", "long@example.com"});
  Result<CommitSummary> summary = collect(options);
  ASSERT_FALSE(summary.ok());
  const std::vector<std::string>& chain = summary.error().chain();
  // Guards the index below, which needs at least two entries.
  ASSERT_GE(chain.size(), 2u);
  // The last entry is the underlying cause, whose wording is left open; only the context just
  // above it is fixed here.
  EXPECT_EQ(chain[chain.size() - 2], "Failed to match the `ignore-author` pattern");
}

TEST(HistoryWalk, WalksAShallowCloneToItsBoundary) {
  test::isolate_git_library();
  test::TestRepo origin;
  for (int i = 0; i < 4; ++i) {
    origin.write("f.txt", std::to_string(i));
    origin.commit("c" + std::to_string(i), 1'650'000'000 + i);
  }
  test::TempDir dir;
  test::git(dir.path(), {"clone", "-q", "--depth", "2", "file://" + origin.path().string(), "c"});
  Result<OpenedRepository> opened = open_repository(dir.path() / "c");
  ASSERT_TRUE(opened.ok());
  InfoOptions options;
  options.churn_pool_size = 10;
  Result<CommitSummary> summary = collect_history(opened->repo.get(), options);
  ASSERT_TRUE(summary.ok()) << summary.error().message();
  EXPECT_EQ(summary->total_number_of_commits, 2u);
  // Of the times ending in 000 to 003 only the two newest remain, newest first.
  EXPECT_EQ(summary->commit_times, (std::vector<int64_t>{1'650'000'003, 1'650'000'002}));
  // The boundary commit is diffed against the empty tree.
  EXPECT_EQ(summary->file_changes, (FileChanges{{"f.txt", 2}}));
}

TEST(HistoryWalk, EmptyRepositoryFailsUnderTheTraverseContext) {
  test::isolate_git_library();
  test::TestRepo repo;
  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok());
  Result<CommitSummary> summary = collect_history(opened->repo.get(), InfoOptions{});
  ASSERT_FALSE(summary.ok());
  // HEAD names main from the start, but the branch does not exist until the first commit, so
  // resolving it fails.
  EXPECT_EQ(summary.error().chain(),
            (std::vector<std::string>{"Failed to traverse Git commit history",
                                      "reference 'refs/heads/main' not found"}));
}

TEST(HistoryWalk, BrokenHistoryFailsUnderTheTraverseContext) {
  test::isolate_git_library();
  test::TestRepo repo;
  repo.write("a", "1");
  std::string root = repo.commit("root", 1'650'000'000);
  // The first 40 characters are the id; the newline after it would break the commit text built
  // below.
  std::string tree = repo.run_git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
  std::string sig = "A <a@x> 1650000001 +0000\n";
  auto write_commit = [&](const std::string& text) { return repo.write_object("commit", text); };
  // A well-formed id that names no object in this repository.
  std::string absent(40, '7');
  // Has a committer but no author line, which git commit would never write; write_object stores it
  // unchecked.
  std::string authorless =
      write_commit("tree " + tree + "\nparent " + root + "\ncommitter " + sig + "\nm\n");
  struct Case {
    const char* what;
    std::string parent;  // of HEAD's commit, which is sound
    std::string cause;
  };
  const Case cases[] = {
      {"missing parent", absent, "An object with id " + absent + " could not be found"},
      {"parent without author", authorless, "object parsing failed"},
  };
  for (const Case& c : cases) {
    // The new head is sound in itself, so the walk gets past it and fails only on reaching its
    // parent.
    std::string head = write_commit("tree " + tree + "\nparent " + c.parent + "\nauthor " + sig +
                                    "committer " + sig + "\nm\n");
    // Moves main to the new head, replacing the one from the previous round; the repository is
    // then opened anew.
    repo.run_git({"update-ref", "refs/heads/main", head});
    Result<OpenedRepository> opened = open_repository(repo.path());
    ASSERT_TRUE(opened.ok());
    Result<CommitSummary> summary = collect_history(opened->repo.get(), InfoOptions{});
    ASSERT_FALSE(summary.ok()) << c.what;
    EXPECT_EQ(summary.error().chain(),
              (std::vector<std::string>{"Failed to traverse Git commit history", c.cause}))
        << c.what;
  }
}

TEST(HistoryWalk, ASendAfterTheWorkerIsGoneFailsTheWalk) {
  test::isolate_git_library();
  test::TestRepo repo;
  repo.commit("only", 1'650'000'000);
  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok());
  Mailmap mailmap;
  // The walk is started and checked while the channel does not yet exist, so a failure later can
  // only come from walking or sending.
  Result<HistoryWalk> walk = HistoryWalk::start(opened->repo.get(), mailmap);
  ASSERT_TRUE(walk.ok());
  // The receiver is moved into an inner scope and destroyed there, which closes its end while the
  // sender stays alive. The single commit is then enough to make a send fail.
  auto [sender, receiver] = make_commit_channel();
  { CommitReceiver gone = std::move(receiver); }
  Result<CommitSummary> summary = walk_commits(std::move(*walk), {}, sender);
  ASSERT_FALSE(summary.ok());
  // The chain is this one message: a closed channel is not wrapped in the traverse context that
  // the broken histories get.
  EXPECT_EQ(summary.error().chain(), (std::vector<std::string>{"sending on a closed channel"}));
}

TEST(HistoryWalk, InvalidUtf8NamesMatchAsReplacementButCountAsBytes) {
  test::isolate_git_library();
  test::TestRepo repo;
  // Declares the encoding so that git stores the name's bytes as they are.
  repo.run_git({"config", "i18n.commitEncoding", "latin1"});
  // The last byte of the name is a letter in Latin-1 but not valid UTF-8 on its own.
  repo.commit("one", 1'650'000'000, Person{"Jos\xE9", "jose@x"});
  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok());
  // The first pattern ends in the UTF-8 bytes of the replacement character and matches, leaving 0
  // commits. "Jos$" does not, since that character still stands between the "s" and the end, so 1
  // commit stays.
  for (const char* pattern : {"Jos\xEF\xBF\xBD$", "Jos$"}) {
    Result<UserRegex> regex = UserRegex::compile(pattern);
    ASSERT_TRUE(regex.ok());
    InfoOptions options;
    options.ignore_author = *regex;
    Result<CommitSummary> summary = collect_history(opened->repo.get(), options);
    ASSERT_TRUE(summary.ok());
    // Tells the patterns apart by length in bytes: 7 for the first, 4 for "Jos$".
    bool replacement_pattern = std::string(pattern).size() > 4;
    EXPECT_EQ(summary->total_number_of_commits, replacement_pattern ? 0u : 1u) << pattern;
    if (!replacement_pattern) {
      // The replacement is used for matching only; the counted identity keeps the original byte.
      EXPECT_EQ(counts_of(summary->author_counts),
                (std::map<std::string, uint64_t>{{"Jos\xE9 <jose@x>", 1}}));
    }
  }
}

}  // namespace
}  // namespace rg::git

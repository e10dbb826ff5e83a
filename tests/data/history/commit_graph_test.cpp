#include "data/history/commit_graph.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/history/commit_header.h"
#include "data/history/commit_records.h"
#include "data/history/history.h"
#include "data/history/mailmap.h"
#include "data/history/repository.h"
#include "data/objects/object_reader.h"
#include "graph_file.h"
#include "model/run_options.h"
#include "support/process.h"
#include "support/test_repo.h"
#include "util/user_regex.h"

namespace rg::git {
namespace {

namespace fs = std::filesystem;

test::RunResult fast_import(const test::TestRepo& repo, const std::string& stream) {
  test::RunSpec spec;
  spec.argv = {"git", "fast-import", "--quiet"};
  spec.cwd = repo.path();
  spec.stdin_text = stream;
  return test::run(spec);
}

// A history of a few chunks' worth of commits, made by fast-import and repacked as git packs
// (commits first): merges, an octopus merge, co-authors and a mailmap that folds letter case.
void make_history(const test::TestRepo& repo, int commits) {
  std::ostringstream in;
  auto data = [&](const std::string& text) {
    in << "data " << text.size() << "\n" << text << "\n";
  };
  auto header = [&](const std::string& ref, int mark, int who, int64_t when,
                    const std::string& message) {
    std::string email = "dev" + std::to_string(who) + "@example.com";
    if (mark % 3 == 0) email = "DEV" + std::to_string(who) + "@Example.com";
    in << "commit " << ref << "\nmark :" << mark << "\n";
    in << "author Dev " << who << " <" << email << "> " << when << " +0000\n";
    in << "committer Dev " << who << " <" << email << "> " << when << " +0000\n";
    data(message);
  };
  std::string mailmap;
  for (int who = 0; who < 7; ++who)
    mailmap += "Dev " + std::to_string(who) + " <dev" + std::to_string(who) + "@example.com> <dev" +
               std::to_string(who) + "@example.com>\n";
  int64_t t = 1'500'000'000;
  header("refs/heads/main", 1, 0, t, "initial\n");
  in << "M 100644 inline .mailmap\n";
  data(mailmap);
  int side = commits + 10;
  for (int i = 2; i <= commits; ++i) {
    t += (i % 11 == 0) ? 0 : 60;  // some equal times, which the walk orders as reached
    std::string message = "change " + std::to_string(i) + "\n";
    if (i % 7 == 0)
      message += "\nBody.\n\nCo-authored-by: Dev " + std::to_string(i % 5) + " <dev" +
                 std::to_string(i % 5) + "@EXAMPLE.com>\n";
    std::vector<int> merges;
    if (i % 50 == 0) {
      int branches = i % 200 == 0 ? 2 : 1;  // every fourth merge an octopus
      for (int b = 0; b < branches; ++b) {
        header("refs/heads/side" + std::to_string(b), ++side, b, t - 30 - b, "side\n");
        in << "from :" << (i - 5 - b) << "\n";
        in << "M 100644 inline side" << b << "/f" << (i % 13) << ".txt\n";
        data("side " + std::to_string(i) + "\n");
        merges.push_back(side);
      }
    }
    header("refs/heads/main", i, i % 7, t, message);
    in << "from :" << (i - 1) << "\n";
    for (int m : merges) in << "merge :" << m << "\n";
    in << "M 100644 inline d" << (i % 4) << "/f" << (i % 17) << ".txt\n";
    data("content " + std::to_string(i) + "\n");
  }
  test::RunResult r = fast_import(repo, in.str());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  repo.run_git({"checkout", "-q", "-f", "main"});
  repo.run_git({"repack", "-q", "-a", "-d", "-f"});
}

// Everything the history fields are built from, in comparable form.
struct Facts {
  std::vector<int64_t> times;
  std::map<std::string, uint64_t> authors;
  uint64_t commits = 0;
  std::map<std::string, uint64_t> churn;
  uint64_t churned = 0;
  int64_t last = 0, first = 0;
  std::string error;
  friend bool operator==(const Facts&, const Facts&) = default;
};

std::ostream& operator<<(std::ostream& out, const Facts& f) {
  return out << f.commits << " commits, " << f.authors.size() << " authors, " << f.churn.size()
             << " churned paths over " << f.churned << ", error '" << f.error << "'";
}

Facts facts_of(const fs::path& path, const InfoOptions& options = {}) {
  Facts f;
  Result<OpenedRepository> opened = open_repository(path);
  if (!opened.ok()) {
    f.error = opened.error().message();
    return f;
  }
  InfoOptions o = options;
  o.churn_pool_size = 1'000'000;  // every commit: a result that does not depend on timing
  Result<CommitSummary> summary = collect_history(opened->repo.get(), o);
  if (!summary.ok()) {
    for (const std::string& line : summary.error().chain()) f.error += line + "; ";
    return f;
  }
  f.times = summary->commit_times;
  for (const auto& [id, n] : summary->author_counts) f.authors[id.name + " <" + id.email + ">"] = n;
  f.commits = summary->total_number_of_commits;
  f.churn = {summary->file_changes.begin(), summary->file_changes.end()};
  f.churned = summary->churn_pool_size;
  f.last = summary->last_change_time;
  f.first = summary->first_commit_time;
  return f;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using test::be;
using test::chunk_offset;
using test::put_be32;

class GraphStates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::isolate_git_library();
    repo_ = new test::TestRepo();
    make_history(*repo_, 1300);
    baseline_ = new Facts(facts_of(repo_->path()));
  }
  static void TearDownTestSuite() {
    delete repo_;
    delete baseline_;
  }
  void TearDown() override {
    fs::remove_all(info() / "commit-graphs");
    fs::remove(info() / "commit-graph");
    test::RunSpec unset;
    unset.argv = {"git", "config", "--unset-all", "core.commitGraph"};
    unset.cwd = repo_->path();
    test::run(unset);  // fails when it is not set
  }
  static fs::path info() { return repo_->path() / ".git/objects/info"; }
  static fs::path graph_file() { return info() / "commit-graph"; }

  static test::TestRepo* repo_;
  static Facts* baseline_;
};
test::TestRepo* GraphStates::repo_ = nullptr;
Facts* GraphStates::baseline_ = nullptr;

TEST_F(GraphStates, TheBaselineAgreesWithGit) {
  ASSERT_EQ(baseline_->error, "");
  EXPECT_EQ(baseline_->commits, std::stoull(repo_->run_git({"rev-list", "--count", "HEAD"})));
  std::istringstream lines(repo_->run_git({"log", "--format=%ct"}));
  std::vector<int64_t> times;
  for (std::string line; std::getline(lines, line);) times.push_back(std::stoll(line));
  EXPECT_EQ(baseline_->times, times);
  EXPECT_EQ(baseline_->churned, baseline_->commits);
  // The churn of every commit, as git's own first-parent diffs name the files.
  std::istringstream paths(
      repo_->run_git({"log", "--no-renames", "--name-only", "--format=", "HEAD"}));
  std::map<std::string, uint64_t> churn;
  for (std::string path; std::getline(paths, path);)
    if (!path.empty()) ++churn[path];
  EXPECT_EQ(baseline_->churn, churn);
}

TEST_F(GraphStates, AGraphFileOrChainGivesTheResultOfNone) {
  repo_->run_git({"commit-graph", "write", "--reachable"});
  ASSERT_TRUE(fs::exists(graph_file()));
  std::optional<CommitGraph> graph = CommitGraph::open(repo_->path() / ".git/objects");
  ASSERT_TRUE(graph.has_value());
  EXPECT_EQ(graph->size(), std::stoull(repo_->run_git({"rev-list", "--count", "--all"})));
  EXPECT_EQ(facts_of(repo_->path()), *baseline_);
  repo_->run_git({"config", "core.commitGraph", "false"});
  EXPECT_EQ(facts_of(repo_->path()), *baseline_);
  repo_->run_git({"config", "--unset", "core.commitGraph"});

  // A chain of three layers in place of the single file.
  fs::remove(graph_file());
  std::string older = repo_->run_git({"rev-parse", "HEAD~900"}).substr(0, 40);
  std::string newer = repo_->run_git({"rev-parse", "HEAD~400"}).substr(0, 40);
  for (const std::string& tip : {older, newer}) {
    test::RunSpec spec;
    spec.argv = {"git", "commit-graph", "write", "--split=no-merge", "--stdin-commits"};
    spec.cwd = repo_->path();
    spec.stdin_text = tip + "\n";
    ASSERT_EQ(test::run(spec).exit_code, 0);
  }
  repo_->run_git({"commit-graph", "write", "--reachable", "--split=no-merge"});
  ASSERT_FALSE(fs::exists(graph_file()));
  std::string chain = read_file(info() / "commit-graphs/commit-graph-chain");
  ASSERT_EQ(std::count(chain.begin(), chain.end(), '\n'), 3) << chain;
  graph = CommitGraph::open(repo_->path() / ".git/objects");
  ASSERT_TRUE(graph.has_value());
  EXPECT_EQ(graph->size(), std::stoull(repo_->run_git({"rev-list", "--count", "--all"})));
  EXPECT_EQ(facts_of(repo_->path()), *baseline_);

  // The top layer damaged: the two below it still serve.
  std::string top = chain.substr(chain.size() - 41, 40);
  fs::path top_file = info() / "commit-graphs" / ("graph-" + top + ".graph");
  std::string bytes = read_file(top_file);
  write_file(top_file, bytes.substr(0, bytes.size() / 2));
  graph = CommitGraph::open(repo_->path() / ".git/objects");
  ASSERT_TRUE(graph.has_value());
  EXPECT_EQ(
      graph->size(),
      std::stoull(repo_->run_git({"rev-list", "--count", "--all", "^" + newer, "--not", "--all"})) +
          std::stoull(repo_->run_git({"rev-list", "--count", newer})));
  EXPECT_EQ(facts_of(repo_->path()), *baseline_);
}

// A graph written long ago, the commits made since packed with the rest: they are decoded
// ahead like those of the graph.
TEST_F(GraphStates, AGraphOfTheOldestCommitsOnlyGivesTheResultOfNone) {
  const uint64_t all = std::stoull(repo_->run_git({"rev-list", "--count", "--all"}));
  for (const char* tip : {"HEAD~1170", "HEAD~650", "HEAD~1"}) {
    SCOPED_TRACE(tip);
    fs::remove(graph_file());
    test::RunSpec spec;
    spec.argv = {"git", "commit-graph", "write", "--stdin-commits"};
    spec.cwd = repo_->path();
    spec.stdin_text = repo_->run_git({"rev-parse", tip});
    ASSERT_EQ(test::run(spec).exit_code, 0);
    std::optional<CommitGraph> graph = CommitGraph::open(repo_->path() / ".git/objects");
    ASSERT_TRUE(graph.has_value());
    EXPECT_LT(graph->size(), all);
    EXPECT_EQ(facts_of(repo_->path()), *baseline_);
  }
}

TEST_F(GraphStates, ADamagedGraphGivesTheResultOfNone) {
  repo_->run_git({"commit-graph", "write", "--reachable"});
  const std::string sound = read_file(graph_file());
  size_t oidl = chunk_offset(sound, "OIDL");
  size_t cdat = chunk_offset(sound, "CDAT");
  size_t count = be(sound, chunk_offset(sound, "OIDF") + 255 * 4, 4);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool opens;  // whether the graph passes the checks at open (damage found later)
  };
  const std::vector<Case> cases = {
      {"truncated", [](std::string& g) { g.resize(g.size() / 2); }, false},
      {"cut inside the chunk table", [](std::string& g) { g.resize(20); }, false},
      {"chunk offset past the end",
       [&](std::string& g) {
         for (size_t i = 0; i < 8; ++i) g[8 + 4 + i] = static_cast<char>(0x7f);
       },
       false},
      {"chunk offsets out of order", [&](std::string& g) { put_be32(g, 8 + 12 + 8, 1); }, false},
      {"bad signature", [](std::string& g) { g[0] = 'X'; }, false},
      {"version 2", [](std::string& g) { g[4] = 2; }, false},
      {"hash version 2", [](std::string& g) { g[5] = 2; }, false},
      {"ids out of order",
       [&](std::string& g) {
         std::swap_ranges(g.begin() + oidl, g.begin() + oidl + 20, g.begin() + oidl + 20);
       },
       false},
      {"id outside its fanout bucket", [&](std::string& g) { g[oidl] = '\xff'; }, false},
      {"first parent out of range",
       [&](std::string& g) {
         for (size_t k = 0; k < count; k += 97) put_be32(g, cdat + k * 36 + 20, 0x6fffffff);
       },
       true},
      {"second parent out of range",
       [&](std::string& g) {
         for (size_t k = 0; k < count; k += 89) put_be32(g, cdat + k * 36 + 24, uint32_t(count));
       },
       true},
      {"edge list index out of range",
       [&](std::string& g) {
         for (size_t k = 0; k < count; k += 83) put_be32(g, cdat + k * 36 + 24, 0x80001000);
       },
       true},
  };
  for (const Case& c : cases) {
    std::string damaged = sound;
    c.damage(damaged);
    write_file(graph_file(), damaged);
    EXPECT_EQ(CommitGraph::open(repo_->path() / ".git/objects").has_value(), c.opens) << c.what;
    EXPECT_EQ(facts_of(repo_->path()), *baseline_) << c.what;
  }
}

TEST_F(GraphStates, EqualWithOneAndWithFifteenWorkerThreads) {
  for (bool with_graph : {false, true}) {
    if (with_graph) repo_->run_git({"commit-graph", "write", "--reachable"});
    for (size_t threads : {1, 15}) {
      tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
      EXPECT_EQ(facts_of(repo_->path()), *baseline_) << threads << " graph " << with_graph;
    }
  }
}

TEST_F(GraphStates, WithOptionsTheGraphChangesNothingEither) {
  Result<UserRegex> regex = UserRegex::compile("^Dev [34]$");
  ASSERT_TRUE(regex.ok());
  InfoOptions options;
  options.no_merges = true;
  options.ignore_author = *regex;
  Facts without = facts_of(repo_->path(), options);
  ASSERT_EQ(without.error, "");
  EXPECT_LT(without.commits, baseline_->commits);
  repo_->run_git({"commit-graph", "write", "--reachable"});
  EXPECT_EQ(facts_of(repo_->path(), options), without);
}

// Branches that were fetched and packed with the rest, then deleted: the pack holds commits
// that HEAD does not reach among those it does.
void add_unmerged_branches(const test::TestRepo& repo, int branches, int length) {
  std::ostringstream in;
  for (int b = 0; b < branches; ++b) {
    std::string base = repo.run_git({"rev-parse", "main~" + std::to_string(3 + 61 * b)});
    for (int c = 0; c < length; ++c) {
      int64_t when = 1'600'000'000 + 60 * (61 * b + c);  // newer than main's: packed first
      std::string sig = "Old " + std::to_string(b) + " <old" + std::to_string(b) + "@x> " +
                        std::to_string(when) + " +0000\n";
      std::string message = "old " + std::to_string(b) + "." + std::to_string(c) + "\n";
      in << "commit refs/heads/old" << b << "\nauthor " << sig << "committer " << sig << "data "
         << message.size() << "\n"
         << message << "\n";
      if (c == 0) in << "from " << base.substr(0, 40) << "\n";
      in << "M 100644 inline old" << b << ".txt\ndata 2\n" << c % 10 << "\n\n";
    }
  }
  test::RunResult r = fast_import(repo, in.str());
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

// Every object of the repository in one pack, its commits oldest first: the reverse of the
// order git writes them in, so that no commit is reached before the sweep of the pack has met
// it. No deltas, so that every commit can be read ahead.
void repack_oldest_first(const test::TestRepo& repo) {
  std::string objects = repo.run_git({"rev-list", "--reverse", "--all"});
  std::istringstream all(repo.run_git(
      {"cat-file", "--batch-all-objects", "--batch-check=%(objectname) %(objecttype)"}));
  for (std::string line; std::getline(all, line);)
    if (line.substr(41) != "commit") objects += line.substr(0, 40) + "\n";
  fs::path staging = repo.path() / ".git/staging";
  fs::create_directory(staging);
  test::RunSpec spec;
  spec.argv = {"git", "pack-objects", "-q", "--window=0", (staging / "pack").string()};
  spec.cwd = repo.path();
  spec.stdin_text = objects;
  test::RunResult r = test::run(spec);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  fs::path packs = repo.path() / ".git/objects/pack";
  fs::remove_all(packs);
  fs::rename(staging, packs);
}

// The commits the read-ahead decodes for HEAD, reading the packs in waves of `wave_bytes`;
// each with its committer time, as git gives it.
size_t decoded_ahead(const test::TestRepo& repo, uint64_t wave_bytes = CommitRecords::kWaveBytes) {
  Result<OpenedRepository> opened = open_repository(repo.path());
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return 0;
  git_repository* raw = opened->repo.get();
  std::shared_ptr<const PackFiles> packs = PackFiles::open(raw);
  std::optional<CommitGraph> graph = CommitGraph::open(repo.path() / ".git/objects");
  Mailmap mailmap;
  ObjectId head = *parse_hex_id(repo.run_git({"rev-parse", "HEAD"}).substr(0, 40));
  CommitRecords records = CommitRecords::read_ahead(
      *packs, graph ? &*graph : nullptr, mailmap, head, {},
      [](const ObjectId&, DecodedCommit&) { return false; }, wave_bytes);
  std::istringstream log(repo.run_git({"log", "--format=%H %ct"}));
  size_t wrong = 0;
  for (std::string line; std::getline(log, line);) {
    const CommitRecords::Record* r = records.find(*parse_hex_id(line.substr(0, 40)));
    wrong += r != nullptr && r->time != std::stoll(line.substr(41));
  }
  EXPECT_EQ(wrong, 0u) << "waves of " << wave_bytes;
  return records.bulk_decoded();
}

// After the branches of add_unmerged_branches() were packed and deleted: the facts are those
// of HEAD's history, and only its commits are decoded ahead, under graphs that cover the others
// or not, and with the pack's commits in the reverse of git's order.
void expect_only_head_history(const test::TestRepo& repo, int branches, size_t extra) {
  repo.run_git({"repack", "-q", "-a", "-d", "-f", "--window=0"});
  for (int b = 0; b < branches; ++b)
    repo.run_git({"update-ref", "-d", "refs/heads/old" + std::to_string(b)});
  const size_t reached = std::stoull(repo.run_git({"rev-list", "--count", "HEAD"}));
  ASSERT_GE(PackFiles::open(open_repository(repo.path())->repo.get())->leading_entries().size(),
            reached + extra);

  const Facts baseline = facts_of(repo.path());
  ASSERT_EQ(baseline.error, "");
  EXPECT_EQ(baseline.commits, reached);
  std::istringstream lines(repo.run_git({"log", "--format=%ct"}));
  std::vector<int64_t> times;
  for (std::string line; std::getline(lines, line);) times.push_back(std::stoll(line));
  EXPECT_EQ(baseline.times, times);

  const fs::path graph = repo.path() / ".git/objects/info/commit-graph";
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"no graph", [] {}},
      // Every packed commit, as a graph written while the branches were there covers them.
      {"a graph of every packed commit",
       [&] {
         repo.run_git({"commit-graph", "write"});
       }},
      {"a graph of what HEAD reaches",
       [&] {
         fs::remove(graph);
         repo.run_git({"commit-graph", "write", "--reachable"});
       }},
      {"the commits packed oldest first, no graph",
       [&] {
         fs::remove(graph);
         repack_oldest_first(repo);
       }},
      {"the commits packed oldest first, a graph of every one",
       [&] {
         repo.run_git({"commit-graph", "write"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(facts_of(repo.path()), baseline);
    // Small waves: some decode all they read, some keep the text of what is not reached yet.
    for (uint64_t wave_bytes : {CommitRecords::kWaveBytes, uint64_t{16} << 10, uint64_t{4} << 10})
      EXPECT_EQ(decoded_ahead(repo, wave_bytes), reached) << wave_bytes;
  }
}

TEST(CommitGraphWalk, CommitsHeadDoesNotReachAreNotDecodedAndChangeNothing) {
  test::isolate_git_library();
  test::TestRepo repo;
  make_history(repo, 700);
  add_unmerged_branches(repo, 8, 60);
  expect_only_head_history(repo, 8, 480);
}

// Megabytes of commits: the pack is read in several waves, the later ones decoding ahead of
// need once most of the commits turn out reached, and dropping those that do not.
TEST(CommitGraphWalk, CommitsHeadDoesNotReachInALongHistoryChangeNothing) {
  test::isolate_git_library();
  test::TestRepo repo;
  std::ostringstream in;
  uint64_t noise = 88172645463325252ULL;  // bodies that do not compress
  for (int i = 1; i <= 2500; ++i) {
    std::string body;
    for (int k = 0; k < 60; ++k) {
      noise ^= noise << 13, noise ^= noise >> 7, noise ^= noise << 17;
      body += std::to_string(noise % 100000000000ULL) + (k % 8 == 7 ? "\n" : " ");
    }
    std::string sig = "Dev " + std::to_string(i % 9) + " <dev" + std::to_string(i % 9) + "@x> " +
                      std::to_string(1'500'000'000 + 60 * i) + " +0000\n";
    std::string message = "change " + std::to_string(i) + "\n\n" + body + "\n";
    in << "commit refs/heads/main\nmark :" << i << "\nauthor " << sig << "committer " << sig
       << "data " << message.size() << "\n"
       << message << "\n";
    if (i > 1) in << "from :" << i - 1 << "\n";
    in << "M 100644 inline f" << i % 5 << ".txt\ndata 2\n" << i % 10 << "\n\n";
  }
  test::RunResult r = fast_import(repo, in.str());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  repo.run_git({"checkout", "-q", "-f", "main"});
  add_unmerged_branches(repo, 6, 100);
  expect_only_head_history(repo, 6, 600);
}

// Commits made after the graph was written are read from their objects.
TEST(CommitGraphWalk, AStaleGraphGivesTheResultOfNone) {
  test::isolate_git_library();
  test::TestRepo repo;
  make_history(repo, 700);
  repo.run_git({"commit-graph", "write", "--reachable"});
  for (int i = 0; i < 5; ++i) {
    repo.write("new.txt", std::to_string(i));
    repo.commit("after the graph " + std::to_string(i), 1'600'000'000 + i);
  }
  repo.run_git({"merge", "-q", "--no-ff", "-m", "merge old side", "side0"},
               {{"GIT_COMMITTER_DATE", "@1600000100 +0000"}});
  Facts with_graph = facts_of(repo.path());
  fs::remove(repo.path() / ".git/objects/info/commit-graph");
  Facts without = facts_of(repo.path());
  ASSERT_EQ(without.error, "");
  EXPECT_EQ(with_graph, without);
  EXPECT_EQ(without.commits, std::stoull(repo.run_git({"rev-list", "--count", "HEAD"})));
}

// The graph holds 34 bits of committer time: before 1970 and after 2514 it cannot hold the
// object's, and neither the order nor any time may change with it.
TEST(CommitGraphWalk, TimesBefore1970AndAfter2514KeepTheirOrderWithAGraph) {
  test::isolate_git_library();
  test::TestRepo repo;
  repo.write("a", "1");
  std::string parent = repo.commit("root", 1'000'000'000);
  std::string tree = repo.run_git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
  auto write_commit = [&](const std::string& text) { return repo.write_object("commit", text); };
  // A linear history whose times jump around the limits, and a merge of two branches whose
  // order depends on them.
  const int64_t times[] = {-86'400, 17'179'869'184 + 5, 20, 17'179'869'183, -1, 40};
  for (int64_t t : times) {
    std::string sig = "A <a@x> " + std::to_string(t) + " +0000\n";
    parent = write_commit("tree " + tree + "\nparent " + parent + "\nauthor " + sig + "committer " +
                          sig + "\nat " + std::to_string(t) + "\n");
  }
  // Git 2.39 loops forever writing a graph over the merge below: the graph covers the line.
  repo.run_git({"update-ref", "refs/heads/main", parent});
  repo.run_git({"repack", "-q", "-a", "-d"});
  test::RunSpec write_graph;
  write_graph.argv = {"git", "commit-graph", "write", "--reachable"};
  write_graph.cwd = repo.path();
  test::RunResult written = test::run(write_graph);
  ASSERT_EQ(written.exit_code, 0) << written.err;
  std::string left = parent;
  std::string sig_old = "B <b@x> -5000 +0000\n";
  std::string right = write_commit("tree " + tree + "\nparent " + parent + "\nauthor " + sig_old +
                                   "committer " + sig_old + "\nold side\n");
  std::string sig_far = "C <c@x> 17179869999 +0000\n";
  std::string merge = write_commit("tree " + tree + "\nparent " + left + "\nparent " + right +
                                   "\nauthor " + sig_far + "committer " + sig_far + "\nmerge\n");
  repo.run_git({"update-ref", "refs/heads/main", merge});
  repo.run_git({"repack", "-q", "-a", "-d"});

  std::optional<CommitGraph> graph = CommitGraph::open(repo.path() / ".git/objects");
  ASSERT_TRUE(graph.has_value());
  EXPECT_EQ(graph->size(), 7u);
  Facts with_graph = facts_of(repo.path());
  fs::remove(repo.path() / ".git/objects/info/commit-graph");
  Facts without = facts_of(repo.path());
  ASSERT_EQ(without.error, "");
  EXPECT_EQ(without.times, (std::vector<int64_t>{17'179'869'999, 40, -1, 17'179'869'183, 20,
                                                 17'179'869'189, -5000, -86'400, 1'000'000'000}));
  EXPECT_EQ(with_graph, without);
}

// Git reads no graph in a shallow repository, but one written before the clone became shallow
// may be there: the shallow boundary still cuts the walk.
TEST(CommitGraphWalk, AShallowBoundaryCutsTheWalkDespiteTheGraph) {
  test::isolate_git_library();
  test::TestRepo repo;
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) {
    repo.write("f.txt", std::to_string(i));
    ids.push_back(repo.commit("c" + std::to_string(i), 1'650'000'000 + i));
  }
  repo.run_git({"repack", "-q", "-a", "-d"});
  repo.run_git({"commit-graph", "write", "--reachable"});
  std::ofstream(repo.path() / ".git/shallow") << ids[3] << "\n";
  Facts facts = facts_of(repo.path());
  ASSERT_EQ(facts.error, "");
  EXPECT_EQ(facts.times, (std::vector<int64_t>{1'650'000'005, 1'650'000'004, 1'650'000'003}));
  EXPECT_EQ(facts.churn, (std::map<std::string, uint64_t>{{"f.txt", 3}}));
  fs::remove(repo.path() / ".git/objects/info/commit-graph");
  EXPECT_EQ(facts_of(repo.path()), facts);
}

}  // namespace
}  // namespace rg::git

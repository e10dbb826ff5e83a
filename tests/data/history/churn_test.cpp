#include "data/history/churn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/history/commit_header.h"
#include "data/history/repository.h"
#include "data/objects/object_reader.h"
#include "support/process.h"
#include "support/test_repo.h"

namespace rg::git {
namespace {

namespace fs = std::filesystem;

// One id through receive_some; none when the channel is closed and empty.
std::optional<ObjectId> receive_one(CommitReceiver& receiver) {
  std::vector<ObjectId> got;
  if (!receiver.receive_some(got, 1)) return std::nullopt;
  return got.front();
}

TEST(CommitChannel, DeliversQueuedIdsInOrderBeforeReportingClosed) {
  auto [sender, receiver] = make_commit_channel();
  ObjectId a, b;
  a.bytes[0] = 1;
  b.bytes[0] = 2;
  ASSERT_TRUE(sender.send(a).ok());
  ASSERT_TRUE(sender.send(b).ok());
  { CommitSender closed = std::move(sender); }
  EXPECT_EQ(receive_one(receiver), a);
  EXPECT_EQ(receive_one(receiver), b);
  EXPECT_EQ(receive_one(receiver), std::nullopt);
  EXPECT_EQ(receive_one(receiver), std::nullopt);
}

TEST(CommitChannel, ReceiveSomeTakesWhatIsQueuedInOrderUpToTheLimit) {
  auto [sender, receiver] = make_commit_channel();
  std::vector<ObjectId> sent(5);
  for (size_t i = 0; i < sent.size(); ++i) {
    sent[i].bytes[0] = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(sender.send(sent[i]).ok());
  }
  std::vector<ObjectId> got;
  ASSERT_TRUE(receiver.receive_some(got, 3));
  ASSERT_TRUE(receiver.receive_some(got, 10));
  EXPECT_EQ(got, sent);
  { CommitSender closing = std::move(sender); }
  EXPECT_FALSE(receiver.receive_some(got, 10));
  EXPECT_EQ(got.size(), sent.size());
}

TEST(CommitChannel, SendFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = make_commit_channel();
  ASSERT_TRUE(sender.send(ObjectId{}).ok());
  { CommitReceiver gone = std::move(receiver); }
  Status sent = sender.send(ObjectId{});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().chain(), (std::vector<std::string>{"sending on a closed channel"}));
}

TEST(CommitChannel, ReceiveWaitsForASenderOnAnotherThread) {
  auto [sender, receiver] = make_commit_channel();
  ObjectId id;
  id.bytes[5] = 7;
  std::thread producer([s = std::move(sender), id]() mutable { (void)s.send(id); });
  EXPECT_EQ(receive_one(receiver), id);
  producer.join();
  EXPECT_EQ(receive_one(receiver), std::nullopt);
}

TEST(CommitChannel, StopWakesAWaitingReceiveAndDiscardsTheQueue) {
  auto [sender, receiver] = make_commit_channel();
  ChannelStop stop = receiver.stopper();
  EXPECT_FALSE(receiver.stopped());
  std::thread waiting([r = std::move(receiver)]() mutable {
    std::vector<ObjectId> got;
    EXPECT_FALSE(r.receive_some(got, 10));  // woken although the sender lives
    EXPECT_TRUE(r.stopped());
    EXPECT_EQ(receive_one(r), std::nullopt);
  });
  stop.stop();
  waiting.join();
  Status sent = sender.send(ObjectId{});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().chain(), (std::vector<std::string>{"sending on a closed channel"}));

  auto [queued_sender, queued] = make_commit_channel();
  ASSERT_TRUE(queued_sender.send(ObjectId{}).ok());
  queued.stopper().stop();
  EXPECT_EQ(receive_one(queued), std::nullopt);
}

class Churn : public ::testing::Test {
 protected:
  void SetUp() override { test::isolate_git_library(); }

  void open() {
    Result<OpenedRepository> opened = open_repository(repo.path());
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    handle = std::move(opened->repo);
  }

  ObjectId id_of(const std::string& hex) {
    std::string trimmed = hex.substr(0, 40);
    std::optional<ObjectId> id = parse_hex_id(trimmed);
    EXPECT_TRUE(id.has_value()) << hex;
    return id.value_or(ObjectId{});
  }

  // Runs the worker on this thread over `queued`, the walk having ended already.
  Result<ChurnResult> run(const std::vector<ObjectId>& queued, std::optional<uint64_t> pool) {
    auto [sender, receiver] = make_commit_channel();
    for (const ObjectId& id : queued) EXPECT_TRUE(sender.send(id).ok());
    auto progress = std::make_shared<WalkProgress>();
    finish_walk(std::move(sender), *progress, queued.size());
    Result<Ptr<git_repository>> clone = clone_handle(handle.get());
    EXPECT_TRUE(clone.ok());
    return ChurnWorker{std::move(*clone), std::move(receiver), pool, progress, nullptr}.run();
  }

  // The paths the worker counts for `commit` alone, which it must process.
  std::set<std::string> counted(const std::string& commit) {
    Result<ChurnResult> result = run({id_of(commit)}, std::nullopt);
    EXPECT_TRUE(result.ok()) << result.error().message();
    if (!result.ok()) return {};
    EXPECT_EQ(result->commits_processed, 1u);
    std::set<std::string> paths;
    for (const auto& [path, n] : result->file_changes) {
      EXPECT_EQ(n, 1u) << path;
      paths.insert(path);
    }
    return paths;
  }

  // What git's own tree diff says: added, modified or type-changed entries that are now
  // regular files.
  std::set<std::string> git_counted(const std::string& commit) {
    std::istringstream lines(
        repo.run_git({"diff-tree", "-r", "--no-renames", "--root", "--no-commit-id", commit}));
    std::set<std::string> paths;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line.substr(1, line.find('\t')));
      std::string old_mode, new_mode, old_id, new_id, status;
      fields >> old_mode >> new_mode >> old_id >> new_id >> status;
      if ((status == "A" || status == "M" || status == "T") && new_mode.rfind("100", 0) == 0)
        paths.insert(line.substr(line.find('\t') + 1));
    }
    return paths;
  }

  test::TestRepo repo;
  Ptr<git_repository> handle;
};

TEST_F(Churn, EachKindOfChangeCountsAsGitsTreeDiffSays) {
  struct Step {
    const char* what;
    std::function<void()> change;
    std::set<std::string> expected;
  };
  fs::path root = repo.path();
  std::vector<Step> steps = {
      {"root commit",
       [&] {
         repo.write("a.txt", "a");
         repo.write("dir/b.txt", "b");
         repo.write("dir2/c.txt", "c");
         repo.write("x", "file");
         repo.write("tool.sh", "echo");
         repo.write("f", "f");
         fs::create_symlink("a.txt", root / "l");
       },
       {"a.txt", "dir/b.txt", "dir2/c.txt", "x", "tool.sh", "f"}},
      {"content change", [&] { repo.write("dir/b.txt", "b2"); }, {"dir/b.txt"}},
      {"mode only",
       [&] { fs::permissions(root / "tool.sh", fs::perms::owner_exec, fs::perm_options::add); },
       {"tool.sh"}},
      {"rename and delete",
       [&] {
         fs::rename(root / "a.txt", root / "moved.txt");
         fs::remove(root / "dir/b.txt");
       },
       {"moved.txt"}},
      {"symlink becomes a file",
       [&] {
         fs::remove(root / "l");
         repo.write("l", "now a file");
       },
       {"l"}},
      {"file becomes a symlink",
       [&] {
         fs::remove(root / "f");
         fs::create_symlink("x", root / "f");
       },
       {}},
      {"directory replaces a file",
       [&] {
         fs::remove(root / "x");
         repo.write("x/y.txt", "y");
         repo.write("x/deeper/z.txt", "z");
       },
       {"x/y.txt", "x/deeper/z.txt"}},
      {"file replaces a directory",
       [&] {
         fs::remove_all(root / "dir2");
         repo.write("dir2", "flat");
       },
       {"dir2"}},
      {"submodule added",
       [&] {
         test::git(root, {"init", "-q", "sub"});
         test::git(root / "sub", {"commit", "-q", "--allow-empty", "-m", "s1"});
       },
       {}},
      {"submodule updated",
       [&] {
         test::git(root / "sub", {"commit", "-q", "--allow-empty", "-m", "s2"});
       },
       {}},
      {"nothing changed", [] {}, {}},
  };
  int64_t time = 1'700'000'000;
  std::vector<std::string> commits;
  for (const Step& step : steps) {
    step.change();
    commits.push_back(repo.commit(step.what, time++));
  }
  // Loose objects first, then the same history packed with long delta chains.
  for (bool packed : {false, true}) {
    if (packed) repo.run_git({"repack", "-q", "-a", "-d", "-f", "--depth=50", "--window=50"});
    open();
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(counted(commits[i]), steps[i].expected) << steps[i].what << " packed " << packed;
      EXPECT_EQ(counted(commits[i]), git_counted(commits[i])) << steps[i].what;
    }
  }
}

TEST_F(Churn, LegacyFileModesCompareAsGitCanonicalisesThem) {
  std::string blob = repo.write_object("blob", "same");
  ObjectId blob_id = id_of(blob);
  std::string raw_blob(reinterpret_cast<const char*>(blob_id.bytes.data()), 20);
  auto tree_with = [&](const std::string& mode) {
    return repo.write_object("tree", mode + " f" + std::string(1, '\0') + raw_blob);
  };
  const std::string sig = "A <a@x> 1700000000 +0000\n";
  struct Case {
    const char* old_mode;
    const char* new_mode;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"100664", "100644", {}}, {"100644", "100664", {}},    {"100775", "100755", {}},
      {"100744", "100755", {}}, {"100664", "100755", {"f"}}, {"100700", "100600", {"f"}},
  };
  for (const Case& c : cases) {
    std::string parent = repo.write_object("commit", "tree " + tree_with(c.old_mode) + "\nauthor " +
                                                         sig + "committer " + sig + "\nold\n");
    std::string child =
        repo.write_object("commit", "tree " + tree_with(c.new_mode) + "\nparent " + parent +
                                        "\nauthor " + sig + "committer " + sig + "\nnew\n");
    open();
    EXPECT_EQ(counted(child), c.expected) << c.old_mode << " -> " << c.new_mode;
    EXPECT_EQ(counted(child), git_counted(child)) << c.old_mode << " -> " << c.new_mode;
  }
}

TEST_F(Churn, MergeCountsAsProcessedWithoutChanges) {
  repo.write("a", "1");
  repo.commit("root", 1'700'000'000);
  repo.run_git({"checkout", "-q", "-b", "side"});
  repo.write("b", "2");
  repo.commit("side", 1'700'000'001);
  repo.run_git({"checkout", "-q", "main"});
  repo.write("c", "3");
  repo.commit("main", 1'700'000'002);
  repo.run_git({"merge", "-q", "--no-ff", "-m", "merge", "side"});
  open();
  EXPECT_EQ(counted(repo.run_git({"rev-parse", "HEAD"})), std::set<std::string>{});
}

TEST_F(Churn, MissingAndDamagedObjects) {
  repo.write("a", "1");
  std::string base = repo.commit("root", 1'700'000'000);
  std::string base_tree = repo.run_git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
  std::string absent(40, '1');
  std::string damaged(40, 'a');
  fs::create_directories(repo.path() / ".git/objects/aa");
  std::ofstream(repo.path() / ".git/objects/aa" / std::string(38, 'a')) << "not zlib data";
  std::string sig = "A <a@x> 1700000001 +0000\n";
  auto commit = [&](const std::string& tree, const std::string& parent) {
    std::string body = "tree " + tree + "\n";
    if (!parent.empty()) body += "parent " + parent + "\n";
    return repo.write_object("commit", body + "author " + sig + "committer " + sig + "\nm\n");
  };
  test::RunSpec mktree;
  mktree.argv = {"git", "mktree", "--missing"};
  mktree.cwd = repo.path();
  mktree.stdin_text = "040000 tree " + std::string(40, '2') + "\tgone\n";
  std::string tree_with_absent_subtree = test::run(mktree).out.substr(0, 40);
  open();

  struct Case {
    const char* what;
    std::string commit;
    std::optional<bool> processed;  // nullopt: fails
    std::string error;
    std::set<std::string> paths;
  };
  const Case cases[] = {
      {"absent parent: diffed against the empty tree", commit(base_tree, absent), true, "", {"a"}},
      {"absent tree: not processed", commit(absent, base), false, "", {}},
      {"absent subtree fails",
       commit(tree_with_absent_subtree, base),
       std::nullopt,
       "An object with id " + std::string(40, '2') + " could not be found",
       {}},
      {"unreadable parent fails", commit(base_tree, damaged), std::nullopt, "", {}},
      {"undecodable tree id fails",
       repo.write_object("commit", "tree zz\nparent " + base + "\n\nm"),
       std::nullopt,
       "object parsing failed",
       {}},
  };
  for (const Case& c : cases) {
    Result<ChurnResult> result = run({id_of(c.commit)}, std::nullopt);
    if (c.processed) {
      ASSERT_TRUE(result.ok()) << c.what << ": " << result.error().message();
      EXPECT_EQ(result->commits_processed, *c.processed ? 1u : 0u) << c.what;
      std::set<std::string> paths;
      for (const auto& entry : result->file_changes) paths.insert(entry.first);
      EXPECT_EQ(paths, c.paths) << c.what;
    } else {
      ASSERT_FALSE(result.ok()) << c.what;
      if (!c.error.empty()) {
        EXPECT_EQ(result.error().message(), c.error) << c.what;
      }
    }
  }
}

class ChurnWorkerRun : public Churn {
 protected:
  void SetUp() override {
    Churn::SetUp();
    for (int i = 0; i < 5; ++i) {
      repo.write("f" + std::to_string(i), "x");
      repo.write("common", std::to_string(i));
      ids.push_back(id_of(repo.commit("c", 1'700'000'000 + i)));
    }
    std::reverse(ids.begin(), ids.end());  // walk order: newest first
    open();
  }

  std::vector<ObjectId> ids;
};

TEST_F(ChurnWorkerRun, StopRuleAfterTheWalkHasEnded) {
  struct Case {
    std::optional<uint64_t> pool;
    uint64_t processed;
    uint64_t common;  // the count of the path every commit changes
  };
  const Case cases[] = {{std::nullopt, 1, 1}, {0, 1, 1}, {3, 3, 3}, {5, 5, 5}, {100, 5, 5}};
  for (const Case& c : cases) {
    Result<ChurnResult> result = run(ids, c.pool);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result->commits_processed, c.processed) << c.pool.value_or(-1);
    EXPECT_EQ(result->file_changes["common"], c.common) << c.pool.value_or(-1);
  }
}

TEST_F(ChurnWorkerRun, CommitWithAbsentTreeIsConsumedWithoutCounting) {
  std::string sig = "A <a@x> 1700000009 +0000\n";
  ObjectId broken = id_of(repo.write_object(
      "commit", "tree " + std::string(40, '3') + "\nauthor " + sig + "committer " + sig + "\nm"));
  Result<ChurnResult> result = run({broken, ids[0]}, 100);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(result->commits_processed, 1u);  // the queue ran dry before reaching 2
  EXPECT_EQ(result->file_changes, (FileChanges{{"common", 1}, {"f4", 1}}));
}

TEST_F(ChurnWorkerRun, AbsentReceivedIdFailsTheWorker) {
  ObjectId absent;
  absent.bytes.fill(0x44);
  Result<ChurnResult> result = run({ids[0], absent}, 100);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().chain(),
            (std::vector<std::string>{"An object with id " + std::string(40, '4') +
                                      " could not be found"}));
}

// Ids that arrive while the worker counts an earlier batch are diffed meanwhile; they count
// as though diffed one after the other, a failure among them included.
TEST_F(ChurnWorkerRun, LaterBatchesOfARunningWalkCountInChannelOrder) {
  ObjectId absent;
  absent.bytes.fill(0x44);
  struct Case {
    std::vector<ObjectId> later;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {{ids[2], ids[3], ids[4]}, std::nullopt},
      {{ids[2], absent, ids[3]},
       "An object with id " + std::string(40, '4') + " could not be found"},
  };
  for (const Case& c : cases) {
    auto [sender, receiver] = make_commit_channel();
    auto progress = std::make_shared<WalkProgress>();
    Result<Ptr<git_repository>> clone = clone_handle(handle.get());
    ASSERT_TRUE(clone.ok());
    ASSERT_TRUE(sender.send(ids[0]).ok());
    ASSERT_TRUE(sender.send(ids[1]).ok());
    Result<ChurnThread> thread = ChurnThread::start(
        ChurnWorker{std::move(*clone), std::move(receiver), 100, progress, nullptr});
    ASSERT_TRUE(thread.ok());
    // Time for the worker to take the first two alone (the counts cannot depend on it).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const ObjectId& id : c.later) ASSERT_TRUE(sender.send(id).ok());
    finish_walk(std::move(sender), *progress, 2 + c.later.size());
    Result<ChurnResult> result = thread->join();
    if (c.error) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().chain(), (std::vector<std::string>{*c.error}));
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result->commits_processed, 5u);
    EXPECT_EQ(result->file_changes,
              (FileChanges{{"common", 5}, {"f0", 1}, {"f1", 1}, {"f2", 1}, {"f3", 1}, {"f4", 1}}));
  }
}

// An error path drops the thread while the walk's sender lives and ids are still queued: the
// worker must end, not wait on the channel (or run out the queue) past the process's exit.
TEST_F(ChurnWorkerRun, ThreadDroppedUnjoinedEndsTheWorkerFirst) {
  auto [sender, receiver] = make_commit_channel();
  auto progress = std::make_shared<WalkProgress>();
  std::shared_ptr<const PackFiles> packs = PackFiles::open(handle.get());
  Result<Ptr<git_repository>> clone = clone_handle(handle.get());
  ASSERT_TRUE(clone.ok());
  for (const ObjectId& id : ids) ASSERT_TRUE(sender.send(id).ok());
  {
    Result<ChurnThread> thread = ChurnThread::start(
        ChurnWorker{std::move(*clone), std::move(receiver), 100, progress, packs});
    ASSERT_TRUE(thread.ok());
    Result<ChurnThread> moved(std::move(*thread));  // the moved-from one stops nothing
  }
  EXPECT_EQ(packs.use_count(), 1);  // the worker and everything it owned are gone
  Status sent = sender.send(ids[0]);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().chain(), (std::vector<std::string>{"sending on a closed channel"}));
}

}  // namespace
}  // namespace rg::git

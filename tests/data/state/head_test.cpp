#include "data/state/head.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "data/objects/config_snapshot.h"
#include "support/fresh_assembler.h"
#include "support/process.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::TestRepo;

using test::fresh;

HeadRefs head_of(const TestRepo& repo) {
  auto assembler = add_head(fresh(), repo.open().get());
  EXPECT_TRUE(assembler.ok()) << (assembler.ok() ? "" : assembler.error().message());
  if (!assembler.ok()) return {};
  return std::get<HeadInfo>(assembler->fields().at(0)).head_refs;
}

// A repository cloned from one with branches "main" and "dev", checked out on "main".
struct Cloned {
  TestRepo source;
  test::TempDir parent;
  TestRepo clone = make();
  TestRepo make() {
    source.commit("a.txt", "a");
    source.run({"branch", "dev"});
    test::git(parent.path(), {"clone", "-q", source.path().string(), "clone"});
    return TestRepo::at(parent.path() / "clone");
  }
};

TEST(PushTrackingReference, FollowsGitsPushRules) {
  struct Case {
    const char* what;
    // The commands run in order inside the clone. There is no expected value here because git is
    // asked for it after the setup.
    std::vector<std::vector<std::string>> setup;
  };
  // A tracking branch takes two mappings: push rules turn the local branch into a name on the
  // remote, then the fetch refspecs turn that name into a local tracking reference. For
  // +refs/heads/ma*n:refs/heads/x*y, the star matches the i of main, so the remote name is
  // refs/heads/xiy, which the default fetch refspec maps to refs/remotes/origin/xiy. The fetch
  // cases further down change only the second step.
  const Case cases[] = {
      {"upstream of the same name", {}},
      {"no upstream", {{"checkout", "-q", "-b", "local"}}},
      {"upstream of another name (simple)",
       {{"checkout", "-q", "-b", "topic", "--track", "origin/dev"}}},
      {"upstream of another name, push.default upstream",
       {{"checkout", "-q", "-b", "topic", "--track", "origin/dev"},
        {"config", "push.default", "upstream"}}},
      {"upstream of another name, push.default tracking",
       {{"checkout", "-q", "-b", "topic", "--track", "origin/dev"},
        {"config", "push.default", "tracking"}}},
      {"push.default current without upstream",
       {{"checkout", "-q", "-b", "local"}, {"config", "push.default", "current"}}},
      {"push.default nothing", {{"config", "push.default", "nothing"}}},
      {"pushRemote with its own refspec",
       {{"remote", "add", "fork", "https://fork/r"},
        {"config", "branch.main.pushRemote", "fork"},
        {"config", "push.default", "current"}}},
      {"pushRemote under simple",
       {{"remote", "add", "fork", "https://fork/r"}, {"config", "branch.main.pushRemote", "fork"}}},
      {"upstream on the repository itself",
       {{"checkout", "-q", "-b", "topic", "--track", "main"},
        {"config", "push.default", "upstream"}}},
      {"remote.pushDefault",
       {{"remote", "add", "fork", "https://fork/r"},
        {"config", "remote.pushDefault", "fork"},
        {"config", "push.default", "matching"}}},
      {"push refspec", {{"config", "remote.origin.push", "refs/heads/main:refs/heads/published"}}},
      {"push refspec that does not match",
       {{"config", "remote.origin.push", "refs/heads/other:refs/heads/x"}}},
      {"mirror remote", {{"config", "remote.origin.mirror", "true"}}},
      // Push refspec shapes.
      {"matching refspec", {{"config", "remote.origin.push", ":"}}},
      {"forced matching refspec", {{"config", "remote.origin.push", "+:"}}},
      {"matching refspec under push.default current",
       {{"config", "remote.origin.push", ":"}, {"config", "push.default", "current"}}},
      {"push refspec without destination", {{"config", "remote.origin.push", "refs/heads/main"}}},
      {"wildcard push refspec without destination",
       {{"config", "remote.origin.push", "refs/heads/*"}}},
      {"destination-less refspec before one with a destination",
       {{"config", "remote.origin.push", "refs/heads/main"},
        {"config", "--add", "remote.origin.push", "refs/heads/main:refs/heads/pub"}}},
      {"wildcard push refspec",
       {{"config", "remote.origin.push", "refs/heads/*:refs/heads/pub/*"}}},
      {"forced wildcard push refspec in the middle",
       {{"config", "remote.origin.push", "+refs/heads/ma*n:refs/heads/x*y"}}},
      {"negative refspec naming the branch",
       {{"config", "remote.origin.push", "refs/heads/*:refs/heads/*"},
        {"config", "--add", "remote.origin.push", "^refs/heads/main"}}},
      {"negative wildcard refspec",
       {{"config", "remote.origin.push", "^refs/heads/m*"},
        {"config", "--add", "remote.origin.push", "refs/heads/*:refs/heads/*"}}},
      {"negative refspec naming another branch",
       {{"config", "remote.origin.push", "^refs/heads/other"},
        {"config", "--add", "remote.origin.push", "refs/heads/main:refs/heads/main"}}},
      {"negative refspec by short name",
       {{"config", "remote.origin.push", "refs/heads/*:refs/heads/*"},
        {"config", "--add", "remote.origin.push", "^main"}}},
      {"push refspec by short name", {{"config", "remote.origin.push", "main:main"}}},
      {"push refspec from HEAD", {{"config", "remote.origin.push", "HEAD:refs/heads/main"}}},
      {"first matching push refspec wins",
       {{"config", "remote.origin.push", "refs/heads/main:refs/heads/one"},
        {"config", "--add", "remote.origin.push", "refs/heads/*:refs/heads/two/*"}}},
      // Fetch refspec shapes on the way to the tracking branch.
      {"negative fetch refspec naming the branch",
       {{"config", "--add", "remote.origin.fetch", "^refs/heads/main"}}},
      {"negative fetch refspec, push.default current",
       {{"config", "--add", "remote.origin.fetch", "^refs/heads/main"},
        {"config", "push.default", "current"}}},
      {"fetch refspec storing nothing first",
       {{"config", "remote.origin.fetch", "refs/heads/main:"},
        {"config", "--add", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"},
        {"config", "push.default", "current"}}},
      {"fetch refspec without destination first",
       {{"config", "remote.origin.fetch", "refs/heads/main"},
        {"config", "--add", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"},
        {"config", "push.default", "current"}}},
      {"exact fetch refspec",
       {{"config", "remote.origin.fetch", "refs/heads/main:refs/remotes/mine"},
        {"config", "push.default", "current"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Setup commands change configuration and the current branch for good, so every case needs its
    // own clone.
    Cloned repo;
    for (const auto& command : c.setup) repo.clone.run(command);
    // Read after the setup, which may have switched branches. This gives the full name, such as
    // refs/heads/topic.
    std::string branch = repo.clone.run({"symbolic-ref", "HEAD"});
    std::string expected = repo.clone.run({"for-each-ref", "--format=%(push)", branch});
    // The handle is opened after the configuration commands so that the snapshot includes what
    // they wrote.
    auto handle = repo.clone.open();
    auto config = git::ConfigSnapshot::of(handle.get());
    ASSERT_TRUE(config.ok());
    // A missing result is compared as an empty string, which is how git's format shows a branch
    // with no push destination.
    EXPECT_EQ(git::push_tracking_reference(*config, branch).value_or(""), expected);
    // What the HEAD field shows after the branch.
    std::string shown = repo.clone.run({"for-each-ref", "--format=%(push:short)", branch});
    // The first entry is the branch and the second, if present, its push-tracking branch. With no
    // second entry the comparison is again against empty text.
    std::vector<std::string> refs = head_of(repo.clone).refs;
    EXPECT_EQ(refs.size() > 1 ? refs[1] : "", shown);
  }
}

TEST(AddHead, ListsTheBranchAndItsPushTrackingBranch) {
  Cloned repo;
  std::string short_id = repo.clone.run({"rev-parse", "--short", "HEAD"});
  HeadRefs head = head_of(repo.clone);
  EXPECT_EQ(head.short_commit_id, short_id);
  EXPECT_EQ(head.refs, (std::vector<std::string>{"main", "origin/main"}));

  repo.clone.run({"checkout", "-q", "-b", "feature/x"});
  // A new branch with no upstream lists only itself, and the slash in its name is kept.
  EXPECT_EQ(head_of(repo.clone).refs, std::vector<std::string>{"feature/x"});

  repo.clone.run({"checkout", "-q", "--detach"});
  head = head_of(repo.clone);
  // A detached HEAD names no branch, so the list is empty. The id stays the same because detaching
  // does not move to another commit.
  EXPECT_TRUE(head.refs.empty());
  EXPECT_EQ(head.short_commit_id, short_id);
}

TEST(AddHead, ShortensTheIdAsCoreAbbrevAsks) {
  TestRepo repo;
  repo.commit("a.txt", "a");
  const std::string full = repo.run({"rev-parse", "HEAD"});
  const std::pair<const char*, size_t> cases[] = {
      {nullptr, 7}, {"auto", 7}, {"4", 4}, {"12", 12}, {"no", 40}, {"false", 40}, {"99", 7},
  };
  for (const auto& [value, length] : cases) {
    if (value) repo.run({"config", "core.abbrev", value});
    EXPECT_EQ(head_of(repo).short_commit_id, full.substr(0, length)) << (value ? value : "unset");
  }
}

TEST(AddHead, GrowsThePrefixUntilItIsUnique) {
  TestRepo repo;
  // Enough objects that dozens of pairs share their first four digits.
  for (int i = 0; i < 3000; ++i) repo.write("blobs/" + std::to_string(i), std::to_string(i));
  repo.run({"add", "blobs"});
  repo.run({"commit", "-q", "-m", "many"});
  repo.run({"config", "core.abbrev", "4"});
  EXPECT_EQ(head_of(repo).short_commit_id, repo.run({"rev-parse", "--short", "HEAD"}));

  std::map<std::string, std::vector<std::string>> by_prefix;
  std::istringstream objects(repo.run({"rev-list", "--objects", "--all"}));
  for (std::string line; std::getline(objects, line);)
    by_prefix[line.substr(0, 4)].push_back(line.substr(0, 40));
  auto handle = repo.open();
  int ambiguous = 0;
  for (const auto& [prefix, ids] : by_prefix) {
    if (ids.size() < 2) continue;
    for (const std::string& hex : ids) {
      git_oid oid;
      ASSERT_EQ(git_oid_fromstr(&oid, hex.c_str()), 0);
      auto id = git::shortest_unique_id(handle.get(), git::ObjectId::from(oid), 4);
      ASSERT_TRUE(id.ok());
      EXPECT_GT(id->size(), 4u);
      EXPECT_EQ(*id, repo.run({"rev-parse", "--short=4", hex})) << hex;
    }
    if (++ambiguous == 5) break;
  }
  EXPECT_EQ(ambiguous, 5);
}

TEST(AddHead, AnUnbornBranchHasNoHeadId) {
  TestRepo repo;
  auto assembler = add_head(fresh(), repo.open().get());
  ASSERT_FALSE(assembler.ok());
  ASSERT_EQ(assembler.error().chain().size(), 2u);
  EXPECT_EQ(assembler.error().chain()[0], "Failed to retrieve HEAD ID");
  EXPECT_EQ(assembler.error().chain()[1],
            "the reference 'HEAD' cannot be peeled - Cannot resolve reference");

  auto disabled =
      add_head(InfoAssembler({InfoFieldKind::Head}, false, std::nullopt), repo.open().get());
  ASSERT_TRUE(disabled.ok());
  EXPECT_TRUE(disabled->fields().empty());
}

}  // namespace
}  // namespace rg

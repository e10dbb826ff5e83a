#include "data/state/tags.h"

#include <gtest/gtest.h>

#include "data/history/history.h"
#include "data/history/traversal.h"
#include "model/run_options.h"
#include "support/fresh_assembler.h"
#include "support/process.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::TestRepo;

// One day in seconds. Spacing commits this far apart keeps their dates distinct, so which commit
// is newest is never a tie.
constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1700000000;

std::optional<git::LatestTag> latest_of(const TestRepo& repo) {
  auto tag = git::find_latest_tag(repo.open().get());
  EXPECT_TRUE(tag.ok()) << (tag.ok() ? "" : tag.error().message());
  return tag.ok() ? *tag : std::nullopt;
}

TEST(FindLatestTag, ChoosesTheTagOfTheNewestCommit) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> tags;  // git commands run after three commits
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"no tags", {}, std::nullopt},
      {"older tag and tag on HEAD", {{"tag", "old", "HEAD~2"}, {"tag", "new", "HEAD"}}, "new"},
      {"two tags on one commit: first by name", {{"tag", "b-tag"}, {"tag", "a-tag"}}, "a-tag"},
      {"tag on a tree only", {{"tag", "tree", "HEAD^{tree}"}}, std::nullopt},
      {"tag on a blob, tag on an old commit",
       {{"tag", "blob", "HEAD:f.txt"}, {"tag", "first", "HEAD~2"}},
       "first"},
      // The commit's time decides, never the tag object's.
      {"annotated tag made later on an older commit",
       {{"tag", "light", "HEAD~1"}, {"tag", "-a", "-m", "m", "annotated", "HEAD~2"}},
       "light"},
      {"tag of a tag",
       {{"tag", "-a", "-m", "m", "inner", "HEAD~1"}, {"tag", "-a", "-m", "m", "outer", "inner"}},
       "inner"},
      {"packed and loose tags",
       {{"tag", "packed", "HEAD~1"}, {"pack-refs", "--all"}, {"tag", "loose", "HEAD~2"}},
       "packed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRepo repo;
    for (int i = 0; i < 3; ++i) repo.commit("f.txt", std::to_string(i), kStart + i * kDay);
    for (const auto& command : c.tags)
      repo.run(command, {{"GIT_COMMITTER_DATE", "@1800000000 +0000"}});
    auto latest = latest_of(repo);
    ASSERT_EQ(latest.has_value(), c.expected.has_value());
    if (!latest) continue;
    EXPECT_EQ(latest->name, *c.expected);
    EXPECT_EQ(latest->commit_id.hex(), repo.run({"rev-parse", *c.expected + "^{commit}"}));
  }
}

TEST(FindLatestTag, NeverChoosesACommitDatedAtOrBefore1970) {
  TestRepo repo;
  repo.commit("f.txt", "old", 0);
  repo.run({"tag", "epoch"});
  EXPECT_FALSE(latest_of(repo).has_value());
}

// Commits since `tag`, counted both with and without the walk's parents.
void expect_unreleased_matches_git(const TestRepo& repo, const std::string& tag_name) {
  SCOPED_TRACE(tag_name);
  auto handle = repo.open();
  auto tag = git::find_latest_tag(handle.get());
  ASSERT_TRUE(tag.ok() && tag->has_value());
  ASSERT_EQ((*tag)->name, tag_name);
  const uint64_t expected = std::stoull(repo.run({"rev-list", "--count", tag_name + "..HEAD"}));

  auto summary = git::collect_history(handle.get(), InfoOptions{});
  ASSERT_TRUE(summary.ok()) << summary.error().message();
  auto assembler = add_unreleased(test::fresh(), handle.get(), *tag, *summary);
  ASSERT_TRUE(assembler.ok()) << assembler.error().message();
  ASSERT_EQ(assembler->fields().size(), 1u);
  const auto& unreleased = std::get<UnreleasedInfo>(assembler->fields()[0]);
  EXPECT_EQ(unreleased.tag, tag_name);
  EXPECT_EQ(unreleased.commits_since_tag, expected);

  // Without the walk's parents, and with them but not taken as all of HEAD's history.
  git::ParentMap nothing_walked;
  for (const git::ParentMap* walked : {&nothing_walked, &summary->parents}) {
    auto counted = git::count_commits_between(handle.get(), summary->head, (*tag)->commit_id,
                                              *walked, std::nullopt);
    ASSERT_TRUE(counted.ok()) << counted.error().message();
    EXPECT_EQ(*counted, expected);
  }
}

TEST(AddUnreleased, CountsTheCommitsSinceTheTagAsRevListDoes) {
  TestRepo repo;
  int64_t t = kStart;
  repo.commit("f.txt", "1", t += kDay);
  repo.run({"tag", "v1"});
  expect_unreleased_matches_git(repo, "v1");  // HEAD on the tag: 0

  repo.commit("f.txt", "2", t += kDay);
  repo.commit("f.txt", "3", t += kDay);
  expect_unreleased_matches_git(repo, "v1");  // 2

  // A branch forked before the tag, merged after it: the merge and its two commits.
  TestRepo merged;
  merged.commit("f.txt", "base", t += kDay);
  merged.run({"branch", "side"});
  merged.commit("f.txt", "tagged", t += kDay);
  merged.run({"tag", "v2"});
  merged.run({"checkout", "-q", "side"});
  merged.commit("g.txt", "s1", t += kDay);
  merged.commit("g.txt", "s2", t += kDay);
  merged.run({"checkout", "-q", "main"});
  std::string when = "@" + std::to_string(t += kDay) + " +0000";
  merged.run({"merge", "-q", "--no-ff", "-m", "merge", "side"},
             {{"GIT_COMMITTER_DATE", when}, {"GIT_AUTHOR_DATE", when}});
  expect_unreleased_matches_git(merged, "v2");
  EXPECT_EQ(merged.run({"rev-list", "--count", "v2..HEAD"}), "3");

  // The newest tag on another branch: what HEAD has and that commit has not.
  merged.run({"checkout", "-q", "-b", "elsewhere", "HEAD~1"});
  merged.commit("h.txt", "e", t += kDay);
  merged.run({"tag", "v3"});
  merged.run({"checkout", "-q", "main"});
  expect_unreleased_matches_git(merged, "v3");
  // Packed, the other branch's commits are read ahead with the rest and counted from there.
  merged.run({"repack", "-q", "-a", "-d"});
  expect_unreleased_matches_git(merged, "v3");
}

TEST(AddUnreleased, WorksOnAShallowClone) {
  TestRepo source;
  int64_t t = kStart;
  for (int i = 0; i < 4; ++i) source.commit("f.txt", std::to_string(i), t += kDay);
  test::TempDir parent;
  test::git(parent.path(),
            {"clone", "-q", "--depth", "3", "file://" + source.path().string(), "clone"});
  TestRepo clone = TestRepo::at(parent.path() / "clone");
  // A tag on a side branch grown from the shallow boundary.
  clone.run({"checkout", "-q", "-b", "side", "HEAD~2"});
  clone.commit("g.txt", "side", t += kDay);
  clone.run({"tag", "side-tag"});
  clone.run({"checkout", "-q", "main"});
  expect_unreleased_matches_git(clone, "side-tag");
}

TEST(AddUnreleased, NothingWithoutATagOrWhenDisabled) {
  TestRepo repo;
  repo.commit("f.txt", "1");
  git::CommitSummary walked;
  auto none = add_unreleased(test::fresh(), repo.open().get(), std::nullopt, walked);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->fields().empty());
  git::LatestTag missing{"gone", {}};  // would fail if it were read
  auto disabled = add_unreleased(InfoAssembler({InfoFieldKind::Unreleased}, false, std::nullopt),
                                 repo.open().get(), missing, walked);
  ASSERT_TRUE(disabled.ok());
  EXPECT_TRUE(disabled->fields().empty());
}

TEST(AddVersion, PrefersTheTagOverTheManifest) {
  PackageManifest manifest;
  manifest.version = "1.2.3";
  PackageManifest unversioned;
  git::LatestTag tag{"v9", {}};
  struct Case {
    std::optional<git::LatestTag> tag;
    std::optional<PackageManifest> manifest;
    const char* expected;
  };
  const Case cases[] = {
      {tag, manifest, "v9"},
      {std::nullopt, manifest, "1.2.3"},
      {std::nullopt, unversioned, ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    InfoAssembler assembler = add_version(test::fresh(), c.tag, c.manifest);
    ASSERT_EQ(assembler.fields().size(), 1u);
    EXPECT_EQ(std::get<VersionInfo>(assembler.fields()[0]).version, c.expected);
  }
  EXPECT_TRUE(
      add_version(InfoAssembler({InfoFieldKind::Version}, false, std::nullopt), tag, manifest)
          .fields()
          .empty());
}

}  // namespace
}  // namespace rg

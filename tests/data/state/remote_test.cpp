#include "data/state/remote.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fresh_assembler.h"
#include "support/process.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::TestRepo;

struct UrlCase {
  const char* what;
  std::vector<std::vector<std::string>> setup;  // git commands
  bool hide_token;
  bool http_url;
  const char* expected;
};

TEST(FindRepositoryUrl, ChoosesTheDefaultRemoteAndRewritesItsUrl) {
  const UrlCase cases[] = {
      {"no remote", {}, false, false, ""},
      {"single remote of any name",
       {{"remote", "add", "upstream", "https://host/o/r.git"}},
       false,
       false,
       "https://host/o/r.git"},
      {"two remotes without origin",
       {{"remote", "add", "a", "https://a/x"}, {"remote", "add", "b", "https://b/y"}},
       false,
       false,
       ""},
      {"two remotes with origin",
       {{"remote", "add", "zeta", "https://z/x"}, {"remote", "add", "origin", "https://o/y"}},
       false,
       false,
       "https://o/y"},
      // A remote section without a URL is still a remote: two remotes, none named origin.
      {"remote without url counts",
       {{"config", "remote.lonely.fetch", "+refs/heads/*:refs/remotes/lonely/*"},
        {"remote", "add", "other", "https://o/y"}},
       false,
       false,
       ""},
      {"only remote has no url",
       {{"config", "remote.origin.fetch", "+refs/heads/*:x/*"}},
       false,
       false,
       ""},
      {"first of several urls",
       {{"remote", "add", "origin", "https://one/r"},
        {"config", "--add", "remote.origin.url", "https://two/r"}},
       false,
       false,
       "https://one/r"},
      {"insteadOf, longest prefix",
       {{"config", "url.https://github.com/.insteadOf", "gh:"},
        {"config", "url.https://mirror.example/.insteadOf", "gh:o/"},
        {"remote", "add", "origin", "gh:o/r.git"}},
       false,
       false,
       "https://mirror.example/r.git"},
      {"password redacted",
       {{"remote", "add", "origin", "https://user:s3cret@host/p"}},
       false,
       false,
       "https://user:redacted@host/p"},
      {"password hidden",
       {{"remote", "add", "origin", "https://user:s3cret@host/p"}},
       true,
       false,
       "https://host/p"},
      {"token kept",
       {{"remote", "add", "origin", "https://tok@host/p"}},
       false,
       false,
       "https://tok@host/p"},
      {"token hidden",
       {{"remote", "add", "origin", "https://tok@host/p"}},
       true,
       false,
       "https://host/p"},
      {"at sign in the path survives hiding",
       {{"remote", "add", "origin", "https://host/o/repo@v1"}},
       true,
       false,
       "https://host/o/repo@v1"},
      {"scp kept",
       {{"remote", "add", "origin", "git@github.com:o/r.git"}},
       false,
       false,
       "git@github.com:o/r.git"},
      {"scp as https",
       {{"remote", "add", "origin", "git@github.com:o/r.git"}},
       false,
       true,
       "https://github.com/o/r.git"},
      {"https unchanged",
       {{"remote", "add", "origin", "https://u@host/p"}},
       false,
       true,
       "https://u@host/p"},
      {"ssh without port unchanged",
       {{"remote", "add", "origin", "ssh://git@host/p"}},
       false,
       true,
       "ssh://git@host/p"},
      {"ssh with port unchanged",
       {{"remote", "add", "origin", "ssh://git@host:2222/p"}},
       false,
       true,
       "ssh://git@host:2222/p"},
      {"local path unchanged",
       {{"remote", "add", "origin", "/srv/a@b:c/repo"}},
       false,
       true,
       "/srv/a@b:c/repo"},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestRepo repo;
    for (const auto& command : c.setup) repo.run(command);
    auto handle = repo.open();
    auto url = git::find_repository_url(handle.get(), c.hide_token, c.http_url);
    ASSERT_TRUE(url.ok()) << url.error().message();
    EXPECT_EQ(*url, c.expected);
    // Without rewriting or a password the text is what git itself resolves for its default
    // remote.
    std::string expected = c.expected;
    if (!c.hide_token && !c.http_url && !expected.empty() &&
        expected.find("redacted") == std::string::npos) {
      EXPECT_EQ(repo.run({"ls-remote", "--get-url"}), expected);
    }
  }
}

TEST(FindRepositoryUrl, AnUnparsableUrlFailsWithContext) {
  TestRepo repo;
  repo.run({"remote", "add", "origin", "https://host:port/p"});
  auto url = git::find_repository_url(repo.open().get(), false, false);
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.error().chain(),
            (std::vector<std::string>{"Failed to determine repository URL",
                                      "invalid URL `https://host:port/p`: invalid port number"}));
}

using test::fresh;

ProjectInfo project_of(const Result<InfoAssembler>& assembler) {
  EXPECT_TRUE(assembler.ok());
  EXPECT_EQ(assembler->fields().size(), 1u);
  return std::get<ProjectInfo>(assembler->fields().at(0));
}

// What git lists under refs/remotes/, less the symbolic HEAD of each remote.
uint64_t git_branch_count(const TestRepo& repo) {
  std::string out = repo.run({"for-each-ref", "--format=%(refname) %(symref)", "refs/remotes/"});
  uint64_t count = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    bool symbolic_head = line.find("/HEAD refs/") != std::string::npos;
    if (!line.empty() && !symbolic_head) ++count;
  }
  return count;
}

TEST(AddProject, CountsBranchesWithoutTheRemotesHeads) {
  TestRepo source;
  source.commit("a.txt", "a");
  source.run({"branch", "feature/deep"});
  source.run({"branch", "second"});
  source.run({"tag", "v1"});

  // A clone: origin/HEAD is symbolic and is not a branch.
  test::TempDir parent;
  test::git(parent.path(), {"clone", "-q", source.path().string(), "clone"});
  TestRepo clone = TestRepo::at(parent.path() / "clone");
  auto project = project_of(add_project(fresh(), "", std::nullopt, clone.open().get()));
  EXPECT_EQ(project.number_of_branches, 3u);
  EXPECT_EQ(project.number_of_branches, git_branch_count(clone));
  EXPECT_EQ(project.number_of_tags, 1u);

  // A remote added and fetched has no HEAD: every reference under it is a branch.
  clone.run({"remote", "add", "other", source.path().string()});
  clone.run({"fetch", "-q", "other"});
  project = project_of(add_project(fresh(), "", std::nullopt, clone.open().get()));
  EXPECT_EQ(project.number_of_branches, 6u);
  EXPECT_EQ(project.number_of_branches, git_branch_count(clone));

  // Now it has one too, and packed references count like loose ones.
  clone.run({"remote", "set-head", "other", "main"});
  clone.run({"pack-refs", "--all"});
  project = project_of(add_project(fresh(), "", std::nullopt, clone.open().get()));
  EXPECT_EQ(project.number_of_branches, 6u);
  EXPECT_EQ(project.number_of_branches, git_branch_count(clone));
  EXPECT_EQ(project.number_of_tags, 1u);
}

TEST(AddProject, NamesTheProjectFromTheUrlElseTheManifest) {
  PackageManifest manifest;
  manifest.name = "from-manifest";
  struct Case {
    const char* url;
    bool with_manifest;
    const char* expected;
  };
  const Case cases[] = {
      {"https://github.com/o/repo.git", true, "repo"},
      {"git@github.com:o/other.git", false, "other"},
      {"https://host/", true, "from-manifest"},
      {"https://host/", false, ""},
      {"", true, ""},  // without a URL the manifest is not consulted
  };
  TestRepo repo;
  auto handle = repo.open();
  for (const Case& c : cases) {
    std::optional<PackageManifest> m;
    if (c.with_manifest) m = manifest;
    auto project = project_of(add_project(fresh(), c.url, m, handle.get()));
    EXPECT_EQ(project.repo_name, c.expected) << c.url;
    EXPECT_EQ(project.number_of_branches, 0u);
    EXPECT_EQ(project.number_of_tags, 0u);
  }
}

TEST(AddProject, AnUnparsableUrlFailsOnlyWhenTheFieldIsEnabled) {
  TestRepo repo;
  auto handle = repo.open();
  auto failed = add_project(fresh(), "https://host:x/p", std::nullopt, handle.get());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().chain(),
            std::vector<std::string>{"invalid URL `https://host:x/p`: invalid port number"});

  auto skipped =
      add_project(fresh({InfoFieldKind::Project}), "https://host:x/p", std::nullopt, handle.get());
  ASSERT_TRUE(skipped.ok());
  EXPECT_TRUE(skipped->fields().empty());
}

TEST(AddUrl, KeepsTheTextEmptyOrNot) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"https://host/p", "https://host/p"},
      {"https://host/r\xff"
       "epo",
       "https://host/r\xEF\xBF\xBD"
       "epo"},
  };
  for (const auto& [url, expected] : cases) {
    InfoAssembler assembler = add_url(fresh(), url);
    ASSERT_EQ(assembler.fields().size(), 1u);
    EXPECT_EQ(std::get<UrlInfo>(assembler.fields()[0]).repo_url, expected);
  }
  EXPECT_TRUE(add_url(fresh({InfoFieldKind::Url}), "x").fields().empty());
}

}  // namespace
}  // namespace rg

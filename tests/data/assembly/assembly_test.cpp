#include "data/assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "model/run_options.h"
#include "platform/environment.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg {
namespace {

using test::TestRepo;
namespace fs = std::filesystem;

const Language kFirst = static_cast<Language>(3);
const Language kSecond = static_cast<Language>(7);

// Fixed answers: a statistics job that returns `lines`, and an environment whose PATH holds a
// fake git (which leaves a mark when it runs).
struct FakeServices {
  // Declared before mark, whose initialiser calls bin.path(): members are initialised in
  // declaration order, so swapping the two would read an unbuilt directory.
  test::TempDir bin;
  fs::path mark = bin.path() / "git-ran";
  AssemblyServices services(std::optional<LanguageLines> lines) {
    fs::path script =
        bin.write("git", "#!/bin/sh\ntouch '" + mark.string() + "'\necho 'git version 0.0.1'\n");
    fs::permissions(script, fs::perms::owner_all);
    std::string path = bin.path().string();
    AssemblyServices s;
    // Both callbacks capture by value, because lines and path are gone once this method returns
    // while the services are still to be called.
    s.language_stats = [lines](LanguageStatsRequest) { return lines; };
    s.environment = [path](const char* name) -> std::optional<std::string> {
      // Names other than PATH read as unset, so the assembly is not told of the developer's own
      // HOME or XDG_CONFIG_HOME.
      if (std::string_view(name) == "PATH") return path;
      return std::nullopt;
    };
    return s;
  }
};

InfoOptions options_for(const TestRepo& repo) {
  InfoOptions options;
  options.input = repo.path();
  return options;
}

std::vector<InfoFieldKind> kinds_of(const Info& info) {
  std::vector<InfoFieldKind> kinds;
  for (const InfoFieldData& field : info.info_fields) kinds.push_back(field_kind(field));
  return kinds;
}

// Returns a reference into info, which therefore has to outlive it. A missing field throws, and
// gtest reports that as a failure of the one test, so callers can read members without a null
// check.
template <class T>
const T& field(const Info& info) {
  for (const InfoFieldData& f : info.info_fields)
    if (const T* value = std::get_if<T>(&f)) return *value;
  throw std::logic_error("field missing");
}

TestRepo small_repo() {
  TestRepo repo;
  repo.run({"config", "user.name", "Ada Tester"});
  repo.run({"config", "user.email", "ada@example.com"});
  repo.commit("a.txt", "one\n", 1700000000);
  repo.run({"tag", "v1.0"});
  repo.commit("b.txt", "two\n", 1700086400);
  repo.run({"remote", "add", "origin", "git@example.com:team/project.git"});
  repo.write("untracked.txt", "u");
  return repo;
}

TEST(AssembleInfo, AppendsEveryEnabledFieldInOrder) {
  TestRepo repo = small_repo();
  FakeServices fake;
  auto info =
      assemble_info(options_for(repo), fake.services(LanguageLines{{kFirst, 30}, {kSecond, 10}}));
  ASSERT_TRUE(info.ok()) << info.error().message();

  using K = InfoFieldKind;
  EXPECT_EQ(kinds_of(*info),
            (std::vector<K>{K::Project, K::Description, K::Head, K::Pending, K::Version,
                            K::Unreleased, K::Created, K::Languages, K::Dependencies, K::Authors,
                            K::LastChange, K::Activity, K::Contributors, K::Url, K::Commits,
                            K::Churn, K::LinesOfCode, K::Size, K::License}));
  ASSERT_TRUE(info->title.has_value());
  EXPECT_EQ(info->title->git_username, "Ada Tester");
  EXPECT_EQ(info->title->git_version, "git version 0.0.1");
  EXPECT_EQ(info->dominant_language, kFirst);

  EXPECT_EQ(field<ProjectInfo>(*info).repo_name, "project");
  EXPECT_EQ(field<HeadInfo>(*info).head_refs.short_commit_id,
            repo.run({"rev-parse", "--short", "HEAD"}));
  EXPECT_EQ(field<PendingInfo>(*info).added, 1u);
  EXPECT_EQ(field<VersionInfo>(*info).version, "v1.0");
  EXPECT_EQ(field<UnreleasedInfo>(*info).commits_since_tag, 1u);
  EXPECT_EQ(field<CommitsInfo>(*info).number_of_commits, 2u);
  EXPECT_FALSE(field<CommitsInfo>(*info).is_shallow);
  EXPECT_EQ(field<UrlInfo>(*info).repo_url, "git@example.com:team/project.git");
  EXPECT_EQ(field<LocInfo>(*info).lines_of_code, 40u);
  EXPECT_EQ(field<LanguagesInfo>(*info).languages_with_percentage.at(0).percentage, 75.0);
  EXPECT_EQ(field<SizeInfo>(*info).file_count, 2u);
  EXPECT_EQ(field<CreatedInfo>(*info).creation_date.seconds, 1700000000);
  EXPECT_EQ(field<LastChangeInfo>(*info).last_change.seconds, 1700086400);
}

TEST(AssembleInfo, WithoutStatisticsHasNoLanguageFields) {
  TestRepo repo = small_repo();
  FakeServices fake;
  auto info = assemble_info(options_for(repo), fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_FALSE(info->dominant_language.has_value());
  for (InfoFieldKind kind : kinds_of(*info)) {
    EXPECT_NE(kind, InfoFieldKind::Languages);
    EXPECT_NE(kind, InfoFieldKind::LinesOfCode);
  }
}

TEST(AssembleInfo, DisabledFieldsAndNoTitle) {
  TestRepo repo = small_repo();
  FakeServices fake;
  InfoOptions options = options_for(repo);
  for (size_t k = 0; k < 19; ++k) options.disabled_fields.push_back(static_cast<InfoFieldKind>(k));
  options.disabled_fields.push_back(InfoFieldKind::Head);  // a repeat changes nothing
  auto info = assemble_info(options, fake.services(LanguageLines{{kFirst, 1}}));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_TRUE(info->info_fields.empty());
  ASSERT_TRUE(info->title.has_value());
  EXPECT_EQ(info->dominant_language, kFirst);
  EXPECT_TRUE(fs::exists(fake.mark));

  // "size" before "head": both left out, the rest in order.
  fs::remove(fake.mark);
  options = options_for(repo);
  options.disabled_fields = {InfoFieldKind::Size, InfoFieldKind::Head};
  options.no_title = true;
  info = assemble_info(options, fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_FALSE(info->title.has_value());
  EXPECT_FALSE(fs::exists(fake.mark)) << "git ran without a title";
  using K = InfoFieldKind;
  EXPECT_EQ(kinds_of(*info),
            (std::vector<K>{K::Project, K::Description, K::Pending, K::Version, K::Unreleased,
                            K::Created, K::Dependencies, K::Authors, K::LastChange, K::Activity,
                            K::Contributors, K::Url, K::Commits, K::Churn, K::License}));
}

TEST(AssembleInfo, LeavesOutEachFieldComputedAheadWhenDisabled) {
  TestRepo repo = small_repo();
  repo.write("LICENSE",
             test::read_file(fs::path(REPOGLIM_SOURCE_DIR) / "tests/license/fixtures/MIT"));
  FakeServices fake;
  for (InfoFieldKind kind : {InfoFieldKind::Pending, InfoFieldKind::Size, InfoFieldKind::License}) {
    InfoOptions options = options_for(repo);
    options.disabled_fields = {kind};
    auto info = assemble_info(options, fake.services(std::nullopt));
    ASSERT_TRUE(info.ok()) << info.error().message();
    std::vector<InfoFieldKind> kinds = kinds_of(*info);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kind), 0);
    for (InfoFieldKind other :
         {InfoFieldKind::Pending, InfoFieldKind::Size, InfoFieldKind::License})
      if (other != kind) {
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), other), 1);
      }
  }
  auto info = assemble_info(options_for(repo), fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_EQ(field<PendingInfo>(*info).added, 2u);  // LICENSE and untracked.txt
  EXPECT_EQ(field<LicenseInfo>(*info).license, "MIT");
  EXPECT_EQ(field<SizeInfo>(*info).file_count, 2u);  // a.txt and b.txt, four bytes each
  EXPECT_EQ(field<SizeInfo>(*info).repo_size, 8u);
}

TEST(AssembleInfo, PendingHonoursTheUsersExcludesFile) {
  TestRepo repo = small_repo();  // untracked.txt is there already
  repo.write("scratch.tmp", "t");
  test::TempDir config_home;
  config_home.write("git/ignore", "*.tmp\n");
  FakeServices fake;
  AssemblyServices services = fake.services(std::nullopt);
  const std::string home = config_home.path().string();
  services.environment = [home](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_CONFIG_HOME") return home;
    return std::nullopt;
  };
  auto info = assemble_info(options_for(repo), services);
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_EQ(field<PendingInfo>(*info).added, 1u);
}

TEST(AssembleInfo, UsesTheFirstManifestOfTheListing) {
  TestRepo repo = small_repo();
  repo.write("package.json", R"({"name": "npm-name", "version": "2.0.0", "description": "npm"})");
  repo.write("Cargo.toml",
             "[package]\nname = \"cargo-name\"\nversion = \"3.0.0\"\ndescription = \"cargo\"\n");
  FakeServices fake;
  auto info = assemble_info(options_for(repo), fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_EQ(field<DescriptionInfo>(*info).description, "cargo");
  EXPECT_EQ(field<DependenciesInfo>(*info).manifest_type, "Cargo");
  EXPECT_EQ(field<VersionInfo>(*info).version, "v1.0");  // the tag wins over the manifest
}

TEST(AssembleInfo, NamesTheLicenceOfTheManifestElseOfTheFiles) {
  TestRepo repo = small_repo();
  FakeServices fake;
  auto info = assemble_info(options_for(repo), fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_EQ(field<LicenseInfo>(*info).license, "");

  repo.write("LICENSE",
             test::read_file(fs::path(REPOGLIM_SOURCE_DIR) / "tests/license/fixtures/MIT"));
  info = assemble_info(options_for(repo), fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_EQ(field<LicenseInfo>(*info).license, "MIT");

  repo.write("package.json", R"({"name": "n", "version": "1.0.0", "license": "Apache-2.0"})");
  info = assemble_info(options_for(repo), fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_EQ(field<LicenseInfo>(*info).license, "Apache-2.0");
}

TEST(AssembleInfo, ADisabledFieldCannotFailTheRun) {
  TestRepo repo = small_repo();
  repo.write(".git/index", "not an index");
  FakeServices fake;
  auto failed = assemble_info(options_for(repo), fake.services(std::nullopt));
  ASSERT_FALSE(failed.ok());
  // git's own words for an index it cannot parse.
  EXPECT_EQ(failed.error().chain(), std::vector<std::string>{"index file smaller than expected"});

  InfoOptions options = options_for(repo);
  options.disabled_fields = {InfoFieldKind::Pending};
  auto info = assemble_info(options, fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_EQ(field<SizeInfo>(*info).file_count, 0u);  // an unreadable index is an empty one
}

TEST(AssembleInfo, AStatisticsThreadThatThrowsIsABug) {
  struct Case {
    const char* what;
    const char* index;  // the index file's content; null: the one git wrote
  };
  // Pending is computed while the statistics run; its failure must still come second.
  const Case cases[] = {{"a sound repository", nullptr},
                        {"an index that fails Pending", "not an index"}};
  for (const Case& c : cases) {
    TestRepo repo = small_repo();
    if (c.index != nullptr) repo.write(".git/index", c.index);
    FakeServices fake;
    AssemblyServices services = fake.services(std::nullopt);
    services.language_stats = [](LanguageStatsRequest) -> std::optional<LanguageLines> {
      throw std::runtime_error("boom");
    };
    auto info = assemble_info(options_for(repo), services);
    ASSERT_FALSE(info.ok()) << c.what;
    EXPECT_EQ(info.error().chain(),
              std::vector<std::string>{"BUG: panic in language statistics thread"})
        << c.what;
  }
}

// A failure before the join tells the statistics to stop and waits for them, so no job reads the
// work tree on into the process's exit.
TEST(AssembleInfo, AFailureStopsTheStatisticsAndWaitsForThem) {
  TestRepo repo;  // HEAD names a branch without commits
  FakeServices fake;
  AssemblyServices services = fake.services(std::nullopt);
  struct Seen {
    std::atomic<bool> stopped{false};
    std::atomic<bool> ended{false};
  };
  auto seen = std::make_shared<Seen>();
  services.language_stats = [seen](LanguageStatsRequest request) -> std::optional<LanguageLines> {
    // Counts on until told to stop; ten seconds stand for a work tree that never ends.
    for (int i = 0; i < 10000 && !seen->stopped; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      seen->stopped = request.stop != nullptr && request.stop->load();
    }
    seen->ended = true;
    return std::nullopt;
  };
  auto info = assemble_info(options_for(repo), services);
  EXPECT_TRUE(seen->ended);
  EXPECT_TRUE(seen->stopped);
  ASSERT_FALSE(info.ok());
  ASSERT_EQ(info.error().chain().size(), 2u);
  EXPECT_EQ(info.error().chain()[0], "Failed to traverse Git commit history");
}

TEST(AssembleInfo, ReportsAnUnreadableRemote) {
  TestRepo repo = small_repo();
  repo.run({"remote", "set-url", "origin", "https://host:port/p"});
  FakeServices fake;
  auto info = assemble_info(options_for(repo), fake.services(std::nullopt));
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().chain(),
            (std::vector<std::string>{"Failed to determine repository URL",
                                      "invalid URL `https://host:port/p`: invalid port number"}));
}

TEST(AssembleInfo, FlagsAShallowClone) {
  TestRepo source = small_repo();
  test::TempDir parent;
  test::git(parent.path(),
            {"clone", "-q", "--depth", "1", "file://" + source.path().string(), "clone"});
  TestRepo clone = TestRepo::at(parent.path() / "clone");
  FakeServices fake;
  auto info = assemble_info(options_for(clone), fake.services(std::nullopt));
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_TRUE(field<CommitsInfo>(*info).is_shallow);
  EXPECT_EQ(field<CommitsInfo>(*info).number_of_commits, 1u);
  EXPECT_EQ(field<ProjectInfo>(*info).number_of_branches, 1u);

  // A linked work tree of that clone shares its history, and so its shallowness.
  test::git(clone.path(),
            {"worktree", "add", "-q", "--detach", (parent.path() / "linked").string()});
  TestRepo linked = TestRepo::at(parent.path() / "linked");
  auto linked_info = assemble_info(options_for(linked), fake.services(std::nullopt));
  ASSERT_TRUE(linked_info.ok()) << linked_info.error().message();
  EXPECT_TRUE(field<CommitsInfo>(*linked_info).is_shallow);
  EXPECT_EQ(field<CommitsInfo>(*linked_info).number_of_commits, 1u);

  // A full repository, and one whose shallow file is left empty, are not shallow.
  TestRepo full = small_repo();
  std::ofstream(full.path() / ".git" / "shallow").flush();
  auto full_info = assemble_info(options_for(full), fake.services(std::nullopt));
  ASSERT_TRUE(full_info.ok()) << full_info.error().message();
  EXPECT_FALSE(field<CommitsInfo>(*full_info).is_shallow);
}

TEST(AssembleInfo, TheDefaultServicesCountTheWorkTreeAndRunGit) {
  TestRepo repo = small_repo();
  repo.commit("main.c", "int main(void) {\n  return 0;\n}\n", 1700172800);
  const ProcessEnvironment env;
  auto info = assemble_info(options_for(repo), default_services(env));
  ASSERT_TRUE(info.ok()) << info.error().message();
  ASSERT_TRUE(info->dominant_language.has_value());
  EXPECT_EQ(output_name(*info->dominant_language), "C");
  EXPECT_EQ(field<LocInfo>(*info).lines_of_code, 3u);
  std::string version = test::git(repo.path(), {"--version"});
  std::erase(version, '\n');
  EXPECT_EQ(info->title->git_version, version);
}

}  // namespace
}  // namespace rg

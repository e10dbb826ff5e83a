/*
 * Checks check_semver against lists of good and bad versions, and read_cargo_manifest against a
 * table of small file trees. Each row writes its files into a temporary folder of its own, reads
 * the first of them and hands the result to expect_manifest, which compares the record or the
 * parse error. Most of the table is about values a package takes from a workspace root, found in
 * its own file, in a folder above or through a path it names.
 */
#include <gtest/gtest.h>

#include "data/manifest/manifest_scan.h"
#include "data/manifest/semver.h"
#include "expect_manifest.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

TEST(Semver, StrictSemver2) {
  // The large major number is 2^64 - 1, the greatest that fits 64 bits; the list of bad versions
  // holds the next one up. Leading zeros are fine in build data (+001) but not in the three
  // numbers or in a numeric pre-release part (-01).
  for (const char* good : {"0.0.0", "1.2.3", "2.3.4", "1.0.0-alpha.1+build.5", "1.0.0-0.3.7",
                           "1.0.0+001", "1.0.0-x-y-z.--", "18446744073709551615.0.0"})
    EXPECT_TRUE(check_semver(good).ok()) << good;
  for (const char* bad :
       {"1.2", "v1.2.3", "01.2.3", "1.02.3", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3 ",
        "", "1.2.3.4", "1.2.x", "1.2.3-α", "18446744073709551616.0.0"})
    EXPECT_FALSE(check_semver(bad).ok()) << bad;
}

struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // the first is the manifest read
  std::optional<PackageManifest> expect;                   // none: "Failed to parse Cargo.toml"
};

// The version comes second here but third in the record, so the arguments change places below.
// Name and version are required, as a package without a version is expected to read as 0.0.0.
PackageManifest cargo(std::string name, std::string version, std::optional<std::string> desc = {},
                      std::optional<std::string> license = {}, uint64_t deps = 0) {
  return PackageManifest{
      std::move(name),      std::move(desc), std::move(version), std::move(license), deps,
      PackageManager::Cargo};
}

TEST(CargoManifest, PackageWithWorkspaceInheritance) {
  // The dependency count covers [dependencies] alone: the first row has a, b and c there, so 3,
  // and its dev and target tables add nothing. Inheriting is strict: a value or a dependency
  // marked workspace = true must exist in the root, or the whole file fails. An ancestor that does
  // not parse is passed over and the search goes on upwards. The mark counts only where a value
  // can be inherited, so under package.metadata it is plain data.
  const Case cases[] = {
      {"plain package",
       {{"Cargo.toml",
         "[package]\nname = \"p\"\nversion = \"1.0.0-alpha.1+build.5\"\ndescription = \"d\"\n"
         "license = \"MIT\"\n[dependencies]\na = \"1\"\nb = { version = \"2\" }\nc = \"3\"\n"
         "[dev-dependencies]\nd = \"1\"\ne = \"1\"\n[target.'cfg(unix)'.dependencies]\nf = "
         "\"1\"\n"}},
       cargo("p", "1.0.0-alpha.1+build.5", "d", "MIT", 3)},
      {"no version", {{"Cargo.toml", "[package]\nname = \"p\"\n"}}, cargo("p", "0.0.0")},
      {"two-part version",
       {{"Cargo.toml", "[package]\nname = \"p\"\nversion = \"1.2\"\n"}},
       std::nullopt},
      {"v prefix",
       {{"Cargo.toml", "[package]\nname = \"p\"\nversion = \"v1.2.3\"\n"}},
       std::nullopt},
      {"missing name", {{"Cargo.toml", "[package]\nversion = \"1.2.3\"\n"}}, std::nullopt},
      {"inherits from its own workspace",
       {{"Cargo.toml",
         "[workspace]\n[workspace.package]\nversion = \"2.3.4\"\n[package]\nname = \"p\"\n"
         "version.workspace = true\n"}},
       cargo("p", "2.3.4")},
      {"inherits from an ancestor",
       {{"crates/p/Cargo.toml",
         "[package]\nname = \"p\"\nversion = { workspace = true }\nlicense.workspace = true\n"
         "[dependencies]\nserde = { workspace = true }\n"},
        {"Cargo.toml",
         "[workspace]\nmembers = [\"crates/p\"]\n[workspace.package]\nversion = \"0.3.0\"\n"
         "license = \"Apache-2.0\"\n[workspace.dependencies]\nserde = \"1\"\n"}},
       cargo("p", "0.3.0", std::nullopt, "Apache-2.0", 1)},
      {"passes over a broken ancestor",
       {{"a/b/Cargo.toml", "[package]\nname = \"p\"\nversion.workspace = true\n"},
        {"a/Cargo.toml", "this is not toml ="},
        {"Cargo.toml", "[workspace]\n[workspace.package]\nversion = \"9.9.9\"\n"}},
       cargo("p", "9.9.9")},
      {"package.workspace names the root",
       {{"member/Cargo.toml",
         "[package]\nname = \"p\"\nworkspace = \"../root\"\ndescription.workspace = true\n"},
        {"root/Cargo.toml", "[workspace]\n[workspace.package]\ndescription = \"from root\"\n"}},
       cargo("p", "0.0.0", "from root")},
      {"inherited value missing in root",
       {{"m/Cargo.toml", "[package]\nname = \"p\"\ndescription.workspace = true\n"},
        {"Cargo.toml", "[workspace]\n[workspace.package]\nversion = \"1.0.0\"\n"}},
       std::nullopt},
      {"inherited dependency missing in root",
       {{"m/Cargo.toml", "[package]\nname = \"p\"\n[dependencies]\nx.workspace = true\n"},
        {"Cargo.toml", "[workspace]\n"}},
       std::nullopt},
      {"no root at all",
       {{"Cargo.toml", "[package]\nname = \"p\"\nversion.workspace = true\n"}},
       std::nullopt},
      {"workspace key pointing at the file-system root",
       {{"Cargo.toml", "[package]\nname = \"p\"\nworkspace = \"/\"\nversion.workspace = true\n"}},
       std::nullopt},
      {"workspace = true under package.metadata is data",
       {{"Cargo.toml",
         "[package]\nname = \"p\"\nversion = \"1.0.0\"\n[package.metadata]\nworkspace = true\n"
         "[package.metadata.docs]\nworkspace = false\n"}},
       cargo("p", "1.0.0")},
      {"not UTF-8", {{"Cargo.toml", "[package]\nname = \"\xff\"\n"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new folder for each row matters because the reader looks in parent folders: a Cargo.toml
    // left by an earlier row could serve as the root of a later one.
    test::TempDir dir;
    for (const auto& [rel, text] : c.files) dir.write(rel, text);
    // The order of files in a row has a meaning: a member comes first and its root after it, since
    // only the first path is read directly.
    auto path = dir.path() / c.files[0].first;
    test::expect_manifest(read_cargo_manifest(path), c.expect, path, c.what);
  }
}

TEST(CargoManifest, VirtualWorkspaceIsNotAPackage) {
  test::TempDir dir;
  auto m = read_cargo_manifest(dir.write("Cargo.toml", "[workspace]\nmembers = []\n"));
  ASSERT_FALSE(m.ok());
  // The whole chain is compared, so this message must stand alone and not be wrapped in the usual
  // parse error. That is why expect_manifest does not fit here.
  EXPECT_EQ(m.error().chain(), std::vector<std::string>{"Not a package (only a workspace)"});
}

}  // namespace
}  // namespace rg

/*
 * Checks how a directory is listed and then scanned for the first usable package manifest. The
 * listing is made once and sorted; each call to next_manifest moves on through it and yields the
 * next manifest that can be read, or nothing at the end. Entries that are broken, oddly typed or
 * spelled in the wrong case are passed over without an error.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "data/manifest/manifest_scan.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

// Relies on next_manifest advancing the listing it is given; the loop ends at the first empty
// result.
std::vector<PackageManager> drain(const std::filesystem::path& dir) {
  auto listing = list_directory_sorted(dir);
  EXPECT_TRUE(listing.ok());
  std::vector<PackageManager> kinds;
  while (auto m = next_manifest(*listing)) kinds.push_back(m->manifest_type);
  return kinds;
}

TEST(ManifestScan, ListsByNameIgnoringCase) {
  test::TempDir dir;
  for (const char* name : {"pyproject.toml", "b", "Cargo.toml", "a", "package.json", "B2"})
    dir.write(name, "");
  auto listing = list_directory_sorted(dir.path());
  ASSERT_TRUE(listing.ok());
  // A plain byte order would put B2 and Cargo.toml ahead of a. Ignoring case, b precedes B2
  // because it is a prefix of it.
  EXPECT_EQ(listing->names, (std::vector<std::string>{"a", "b", "B2", "Cargo.toml", "package.json",
                                                      "pyproject.toml"}));
}

TEST(ManifestScan, PassesOverBrokenAndOddEntries) {
  test::TempDir dir;
  dir.write("Cargo.toml", "[workspace]\n");  // only a workspace: passed over
  dir.write("cargo.toml/x", "");             // wrong case, and a directory
  dir.write("Package.json", "{}");           // wrong case
  dir.write("pyproject.toml", "[project]\nname = \"py\"\n");
  // Opening a named pipe for reading normally waits for a writer, so a scan that opened this entry
  // would hang the test.
  ASSERT_EQ(mkfifo((dir.path() / "package.json").c_str(), 0600), 0);  // never blocks
  EXPECT_EQ(drain(dir.path()), std::vector<PackageManager>{PackageManager::PyProject});
}

TEST(ManifestScan, FollowsLinksToRegularFilesOnly) {
  test::TempDir dir;
  dir.write("real/pyproject.toml", "[project]\nname = \"linked\"\n");
  std::filesystem::create_symlink(dir.path() / "real/pyproject.toml",
                                  dir.path() / "pyproject.toml");
  // The dangling link sorts before pyproject.toml, so the scan has to get past it to reach the
  // good link.
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "Cargo.toml");
  auto listing = list_directory_sorted(dir.path());
  ASSERT_TRUE(listing.ok());
  auto m = next_manifest(*listing);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->name, "linked");
  EXPECT_FALSE(next_manifest(*listing).has_value());
}

TEST(ManifestScan, EmptyDirectoryAndUnlistableDirectory) {
  test::TempDir dir;
  EXPECT_TRUE(drain(dir.path()).empty());
  auto missing = list_directory_sorted(dir.path() / "nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace rg

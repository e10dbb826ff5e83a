#include "data/license.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/license_files.h"
#include "permatch/load_store.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

namespace fs = std::filesystem;

std::string fixture(std::string_view name) {
  return test::read_file(fs::path(REPOGLIM_SOURCE_DIR) / "tests/license/fixtures" / name);
}

// The License field's text for `dir`, or "<error: ...>".
std::string license_text(const fs::path& dir, const std::optional<PackageManifest>& manifest = {}) {
  Result<LicenseInfo> result = identify_license(dir, manifest);
  if (!result.ok()) return "<error: " + result.error().message() + ">";
  return result->license;
}

TEST(LicenseField, IdentifiesLicenceFilesAsProjectsShipThem) {
  struct Case {
    const char* fixture;
    const char* expected;
  };
  const Case cases[] = {
      {"MIT", "MIT"},
      {"Apache-2.0", "Apache-2.0"},
      {"GPL-3.0", "GPL-3.0-only"},
      {"BSD-3-Clause", "BSD-3-Clause"},
      {"ISC-crlf", "ISC"},
      {"MIT.md", "MIT"},
      {"README-like", ""},
      // Many ship only a licence's short notice. The Lesser GPL 3.0 has none of its own: its
      // projects use the GPL 3.0's with "Lesser" added, in the GPL's wording or the Lesser GPL
      // 2.1's, and were once named after one of those two.
      {"LGPL-3.0-notice-program", "LGPL-3.0-or-later"},
      {"LGPL-3.0-notice-library", "LGPL-3.0-or-later"},
      {"LGPL-2.1-notice", "LGPL-2.1-only"},
      {"GPL-3.0-notice", "GPL-3.0-or-later"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("LICENSE", fixture(c.fixture));
    EXPECT_EQ(license_text(dir.path()), c.expected) << c.fixture;
  }
}

// Many projects ship a licence without its optional closing part; once such a file was named
// after a sibling licence (Apache-2.0 without its appendix as Pixar, GPL-2.0 without "How to
// Apply" as AGPL-1.0-only).
TEST(LicenseField, IdentifiesLicencesWithoutTheirOptionalClosingPart) {
  struct Case {
    const char* fixture;
    const char* cut_before;
    const char* preamble;
    const char* expected;
  };
  const Case cases[] = {
      {"Apache-2.0", "APPENDIX: How to apply", "", "Apache-2.0"},
      {"GPL-2.0", "How to Apply These Terms", "", "GPL-2.0-only"},
      {"GPL-2.0", "How to Apply These Terms",
       " Note that this project is distributed under version 2 of the GPL only,\n"
       " not under any later version, unless a file says otherwise.\n\n"
       "----------------------------------------\n\n",
       "GPL-2.0-only"},
      {"GPL-3.0", "How to Apply These Terms", "", "GPL-3.0-only"},
  };
  for (const Case& c : cases) {
    const std::string full = fixture(c.fixture);
    const size_t cut = full.find(c.cut_before);
    ASSERT_NE(cut, std::string::npos) << c.fixture;
    test::TempDir dir;
    dir.write("COPYING", c.preamble + full.substr(0, cut));
    EXPECT_EQ(license_text(dir.path()), c.expected) << c.fixture << " " << c.preamble;
  }
}

// COPYING.LESSER holds only the Lesser GPL's own terms, without the GPL that the list's text
// appends to them.
TEST(LicenseField, LesserGplBesideTheGplNamesBoth) {
  test::TempDir dir;
  dir.write("COPYING", fixture("GPL-3.0"));
  dir.write("COPYING.LESSER", fixture("LGPL-3.0"));
  EXPECT_EQ(license_text(dir.path()), "GPL-3.0-only, LGPL-3.0-only");
}

// Licence files as Debian packages install them (tests/license/real/README.md): each row holds
// the file, its package's declared licence and what the field gives, which differs only where a
// rule of the matching prevents the match.
TEST(LicenseFileScan, NamesRealLicenceFilesAsTheirTableSays) {
  const fs::path root = fs::path(REPOGLIM_SOURCE_DIR) / "tests/license/real";
  permatch::Expected<permatch::Store> store = permatch::load_license_store();
  ASSERT_TRUE(store.ok()) << store.message();
  std::istringstream table(test::read_file(root / "cases.tsv"));
  size_t rows = 0, matches = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    cells.resize(4);
    const std::string& file = cells[0];
    const std::string& declared = cells[1];
    const std::string& outcome = cells[2];
    const std::string& why = cells[3];
    ++rows;
    // A row is a match or names its reason, never both.
    EXPECT_EQ(why.empty(), outcome == declared) << file;
    if (why.empty()) ++matches;
    test::TempDir dir;
    dir.write("LICENSE", test::read_file(root / file));
    Result<DirectoryListing> listing = list_directory_sorted(dir.path());
    ASSERT_TRUE(listing.ok());
    EXPECT_EQ(next_license_file_match(listing.value(), store.value()).value_or(""), outcome)
        << file;
  }
  EXPECT_EQ(rows, 42u);
  EXPECT_EQ(matches, 31u);
}

TEST(LicenseField, ManifestLicenceWinsWhenNotEmpty) {
  test::TempDir dir;
  dir.write("LICENSE", fixture("Apache-2.0"));
  struct Case {
    std::optional<std::string> license;
    const char* expected;
  };
  const Case cases[] = {
      {"MIT", "MIT"},
      {"MIT OR Apache-2.0", "MIT OR Apache-2.0"},
      {"   ", "   "},
      {"", "Apache-2.0"},
      {std::nullopt, "Apache-2.0"},
  };
  for (const Case& c : cases) {
    PackageManifest manifest;
    manifest.license = c.license;
    EXPECT_EQ(license_text(dir.path(), manifest), c.expected) << c.license.value_or("<none>");
  }
}

TEST(LicenseField, JoinsSortedDistinctNames) {
  test::TempDir dir;
  dir.write("LICENSE-MIT", fixture("MIT"));
  dir.write("LICENSE-APACHE", fixture("Apache-2.0"));
  dir.write("COPYING.md", fixture("MIT.md"));
  dir.write("LICENCE", fixture("README-like"));
  EXPECT_EQ(license_text(dir.path()), "Apache-2.0, MIT");
}

TEST(LicenseField, FilesScoringBelowTheThresholdGiveNoName) {
  const std::string mit = fixture("MIT");
  test::TempDir dir;
  dir.write("LICENSE", mit.substr(0, mit.size() / 2));  // about two thirds of the grams agree
  EXPECT_EQ(license_text(dir.path()), "");
  dir.write("LICENSE-APACHE", fixture("Apache-2.0"));
  EXPECT_EQ(license_text(dir.path()), "Apache-2.0");
}

TEST(LicenseField, ReadsOnlyRegularTopLevelFilesWithLicenceNames) {
  test::TempDir dir;
  dir.write("License.txt", fixture("MIT"));
  dir.write("licence", fixture("MIT"));
  dir.write("COPYRIGHT", fixture("MIT"));
  dir.write("docs/LICENSE", fixture("MIT"));
  dir.write("LICENSES/MIT.txt", fixture("MIT"));
  fs::create_directory(dir.path() / "LICENSE");
  ASSERT_EQ(::mkfifo((dir.path() / "LICENSE-FIFO").c_str(), 0600), 0);  // must not block
  fs::create_symlink(dir.path() / "missing", dir.path() / "LICENSE-DANGLING");
  EXPECT_EQ(license_text(dir.path()), "");

  // A link to a licence file is followed.
  fs::create_symlink(dir.path() / "licence", dir.path() / "COPYING");
  EXPECT_EQ(license_text(dir.path()), "MIT");
}

TEST(LicenseField, TextsThatAreNotUtf8IdentifyNothing) {
  test::TempDir dir;
  std::string latin1 = fixture("MIT");
  latin1.replace(latin1.find("Jane Doe"), 8, "Ren\xE9 Doe");
  dir.write("LICENSE", latin1);
  std::string utf16 = "\xFF\xFE";
  for (char c : fixture("MIT")) {
    utf16 += c;
    utf16 += '\0';
  }
  dir.write("LICENSE.utf16", utf16);
  EXPECT_EQ(license_text(dir.path()), "");
}

// The assembly begins the corpus load ahead of the field, on a thread of its own.
TEST(LicenseField, LoadBegunAheadGivesTheSameAnswers) {
  test::TempDir dir;
  dir.write("LICENSE-MIT", fixture("MIT"));
  dir.write("LICENSE-APACHE", fixture("Apache-2.0"));
  PackageManifest manifest;
  manifest.license = "MIT OR Apache-2.0";
  struct Case {
    std::optional<PackageManifest> manifest;
    const char* expected;
  };
  const Case cases[] = {{std::nullopt, "Apache-2.0, MIT"}, {manifest, "MIT OR Apache-2.0"}};
  for (const Case& c : cases) {
    Result<LicenseInfo> result = identify_license(dir.path(), c.manifest, CorpusLoad::start());
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result->license, c.expected);
  }
  // An error path drops a begun load unwaited; its thread runs out on its own.
  { CorpusLoad dropped = CorpusLoad::start(); }
}

TEST(LicenseField, NoLicenceFileGivesTheEmptyText) {
  test::TempDir dir;
  dir.write("README.md", "# Project\n");
  EXPECT_EQ(license_text(dir.path()), "");
}

TEST(LicenseField, UnlistableTopDirectoryIsTheSystemError) {
  test::TempDir dir;
  Result<LicenseInfo> result = identify_license(dir.path() / "gone", {});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().chain(),
            std::vector<std::string>{"No such file or directory (os error 2)"});
}

TEST(LicenseFileName, TestsTheFirstSevenBytes) {
  struct Case {
    const char* name;
    bool expected;
  };
  const Case cases[] = {
      {"LICENSE", true},  {"LICENSE.md", true},     {"LICENSE-MIT", true}, {"LICENCE", true},
      {"COPYING", true},  {"COPYING.LESSER", true}, {"LICENSES", true},    {"License.txt", false},
      {"licence", false}, {"COPYRIGHT", false},     {"LICENS", false},     {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_license_file_name(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace rg

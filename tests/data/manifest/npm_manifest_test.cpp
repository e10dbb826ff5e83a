/*
 * Checks the package.json reader against a table of JSON texts, then its read errors and its part
 * in a directory scan. Known members are held to strict types, while unknown ones need only be
 * well-formed JSON. Two failures are kept apart: text that is not a valid record gives a parse
 * error, and a file that cannot be read or is not UTF-8 gives a read error.
 */
#include <gtest/gtest.h>

#include "data/manifest/manifest_scan.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

// An absent optional and an empty string are different results: a null member gives the first, and
// "" gives the second.
struct Expect {
  std::optional<std::string> name, description, version, license;
  uint64_t dependencies = 0;
};

// Builds balanced empty arrays, so nested(2) is [[]].
std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(NpmManifest, ReadsTheRecordStrictly) {
  struct Case {
    const char* what;
    std::string json;
    std::optional<Expect> expect;  // none: "Failed to parse package.json"
  };
  // The full case expects 2 dependencies because the repeated key a counts once and
  // devDependencies is left out. An array is read by position as name, description, version,
  // license and dependencies, with the last optional. For the depth limit, the outer object and
  // the dependencies object take two levels, so 125 arrays make 127 and pass, while 126 make 128
  // and fail. A skipped member is not held to that limit.
  const Case cases[] = {
      {"full", R"({"name":"n","description":"d","version":"1.0.0","license":"MIT",
                  "dependencies":{"a":"1","b":{},"a":"2"},"devDependencies":{"x":"1"}})",
       Expect{"n", "d", "1.0.0", "MIT", 2}},
      {"empty object", "{}", Expect{}},
      {"nulls", R"({"name":null,"license":null})", Expect{}},
      {"empty texts stay present", R"({"description":"","version":""})", Expect{{}, "", "", {}, 0}},
      {"white space around", " \t\r\n{}\n ", Expect{}},
      {"unknown members repeat freely", R"({"x":{"k":1,"k":2},"x":[1]})", Expect{}},
      {"array of four nulls", "[null,null,null,null]", Expect{}},
      {"array of five", R"(["n",null,"2",null,{"a":1}])", Expect{"n", {}, "2", {}, 1}},
      {"array of three", "[null,null,null]", std::nullopt},
      {"array of six", "[null,null,null,null,{},1]", std::nullopt},
      {"dependencies null", R"({"dependencies":null})", std::nullopt},
      {"dependencies array", R"({"dependencies":[]})", std::nullopt},
      {"license object", R"({"license":{"type":"MIT"}})", std::nullopt},
      {"version number", R"({"version":1})", std::nullopt},
      {"name twice", R"({"name":"a","name":"b"})", std::nullopt},
      {"malformed unknown member", R"({"scripts":{"a":}})", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{}", std::nullopt},
      {"comment", "{} // c", std::nullopt},
      {"trailing comma", R"({"name":"a",})", std::nullopt},
      {"empty file", "", std::nullopt},
      {"blank file", "  \n", std::nullopt},
      {"text after the object", "{} x", std::nullopt},
      {"a string", R"("name")", std::nullopt},
      {"a number", "1", std::nullopt},
      {"large numbers are JSON", R"({"x":1e400,"y":-0})", Expect{}},
      {"127 levels read", R"({"dependencies":{"a":)" + nested(125) + "}}",
       Expect{{}, {}, {}, {}, 1}},
      {"128 levels read", R"({"dependencies":{"a":)" + nested(126) + "}}", std::nullopt},
      {"deep skipped member", R"({"x":)" + nested(100000) + "}", Expect{}},
  };
  // One folder serves the whole table, with each case writing package.json anew under the same
  // path.
  test::TempDir dir;
  for (const Case& c : cases) {
    auto path = dir.write("package.json", c.json);
    auto m = read_npm_manifest(path);
    if (!c.expect) {
      ASSERT_FALSE(m.ok()) << c.what;
      EXPECT_EQ(m.error().message(), "Failed to parse package.json at '" + path.string() + "'")
          << c.what;
      // A failed result has no record, so the field checks below must not be reached.
      continue;
    }
    ASSERT_TRUE(m.ok()) << c.what << ": " << m.error().chain().back();
    EXPECT_EQ(m->name, c.expect->name) << c.what;
    EXPECT_EQ(m->description, c.expect->description) << c.what;
    EXPECT_EQ(m->version, c.expect->version) << c.what;
    EXPECT_EQ(m->license, c.expect->license) << c.what;
    EXPECT_EQ(m->number_of_dependencies, c.expect->dependencies) << c.what;
    EXPECT_EQ(m->manifest_type, PackageManager::Npm);
  }
}

TEST(NpmManifest, UnreadableOrNotUtf8IsAReadError) {
  test::TempDir dir;
  // The byte 0xFF cannot occur in UTF-8. The JSON around it is well formed, which leaves the
  // encoding as the only reason to fail.
  auto bad = dir.write("package.json", "{\"name\":\"\xff\"}");
  auto m = read_npm_manifest(bad);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().message(), "Failed to read package.json at '" + bad.string() + "'");
  auto missing = read_npm_manifest(dir.path() / "nope.json");
  ASSERT_FALSE(missing.ok());
  // The system's own reason sits at the end of the chain, behind any context added on top.
  EXPECT_EQ(missing.error().chain().back(), "No such file or directory (os error 2)");
}

TEST(NpmManifest, ScanTakesTheNextManifestWhenTheFirstIsBroken) {
  test::TempDir dir;
  // This name sorts before pyproject.toml, so the scan meets the broken file first and must carry
  // on after it.
  dir.write("package.json", "{not json");
  dir.write("pyproject.toml", "[project]\nname = \"py\"\n");
  auto listing = list_directory_sorted(dir.path());
  ASSERT_TRUE(listing.ok());
  auto m = next_manifest(*listing);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->manifest_type, PackageManager::PyProject);
}

}  // namespace
}  // namespace rg

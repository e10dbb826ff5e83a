/*
 * Checks how read_npm_manifest turns a package.json into a record, which deviations it accepts and
 * which error it gives for the rest. A table of JSON texts goes through one temporary file and
 * expect_manifest. Separate tests cover failures to read the file, which carry another message
 * than parse failures, and next_manifest moving on to another manifest when the first is broken.
 */
#include <gtest/gtest.h>

#include "data/manifest/manifest_scan.h"
#include "expect_manifest.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

// With no arguments this is the record of an empty object: texts absent and 0 dependencies. An
// absent text differs from an empty one, which the table checks as well.
PackageManifest npm(std::optional<std::string> name = {}, std::optional<std::string> desc = {},
                    std::optional<std::string> version = {},
                    std::optional<std::string> license = {}, uint64_t deps = 0) {
  return PackageManifest{
      std::move(name),    std::move(desc), std::move(version), std::move(license), deps,
      PackageManager::Npm};
}

// Arrays inside one another, so nested(2) is [[]]. In the table the two objects around it add 2
// levels: nested(125) makes 127 and is read, nested(126) makes 128 and fails. The limit does not
// hold for a member that is skipped, which passes at 100000.
std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(NpmManifest, ReadsTheRecordStrictly) {
  struct Case {
    const char* what;
    std::string json;
    std::optional<PackageManifest> expect;  // none: "Failed to parse package.json"
  };
  // Repeated dependency names count once, so a, b, a gives 2, and devDependencies are left out. A
  // null text reads as absent, but null dependencies fail. The array form goes by position: name,
  // description, version, license, dependencies, where only the last may be missing; so 4 or 5
  // elements pass, while 3 or 6 fail. A known member given twice fails, an unknown one may repeat.
  const Case cases[] = {
      {"full", R"({"name":"n","description":"d","version":"1.0.0","license":"MIT",
                  "dependencies":{"a":"1","b":{},"a":"2"},"devDependencies":{"x":"1"}})",
       npm("n", "d", "1.0.0", "MIT", 2)},
      {"empty object", "{}", npm()},
      {"nulls", R"({"name":null,"license":null})", npm()},
      {"empty texts stay present", R"({"description":"","version":""})", npm({}, "", "", {}, 0)},
      {"white space around", " \t\r\n{}\n ", npm()},
      {"unknown members repeat freely", R"({"x":{"k":1,"k":2},"x":[1]})", npm()},
      {"array of four nulls", "[null,null,null,null]", npm()},
      {"array of five", R"(["n",null,"2",null,{"a":1}])", npm("n", {}, "2", {}, 1)},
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
      {"large numbers are JSON", R"({"x":1e400,"y":-0})", npm()},
      {"127 levels read", R"({"dependencies":{"a":)" + nested(125) + "}}", npm({}, {}, {}, {}, 1)},
      {"128 levels read", R"({"dependencies":{"a":)" + nested(126) + "}}", std::nullopt},
      {"deep skipped member", R"({"x":)" + nested(100000) + "}", npm()},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    // Each row replaces the file of the one before, so a single folder is enough.
    auto path = dir.write("package.json", c.json);
    test::expect_manifest(read_npm_manifest(path), c.expect, path, c.what);
  }
}

TEST(NpmManifest, UnreadableOrNotUtf8IsAReadError) {
  test::TempDir dir;
  auto bad = dir.write("package.json", "{\"name\":\"\xff\"}");
  auto m = read_npm_manifest(bad);
  ASSERT_FALSE(m.ok());
  // Bytes that are not UTF-8 fail as a read error, before the JSON is judged, so expect_manifest
  // with its parse message cannot be used.
  EXPECT_EQ(m.error().message(), "Failed to read package.json at '" + bad.string() + "'");
  auto missing = read_npm_manifest(dir.path() / "nope.json");
  ASSERT_FALSE(missing.ok());
  // The last link of the chain is the cause given by the system, below the message that names the
  // file.
  EXPECT_EQ(missing.error().chain().back(), "No such file or directory (os error 2)");
}

TEST(NpmManifest, ScanTakesTheNextManifestWhenTheFirstIsBroken) {
  test::TempDir dir;
  dir.write("package.json", "{not json");
  dir.write("pyproject.toml", "[project]\nname = \"py\"\n");
  auto listing = list_directory_sorted(dir.path());
  ASSERT_TRUE(listing.ok());
  // The broken package.json must be passed over without an error, so the value found is the one
  // from pyproject.toml.
  auto m = next_manifest(*listing);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->manifest_type, PackageManager::PyProject);
}

}  // namespace
}  // namespace rg

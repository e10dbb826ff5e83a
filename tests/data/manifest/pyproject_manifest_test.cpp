/*
 * Checks how read_pyproject_manifest reads the project entry of a pyproject.toml, with a table of
 * TOML texts compared through expect_manifest. A second test covers the two failures that have
 * messages of their own: a file without a project table and one that is not UTF-8.
 */
#include <gtest/gtest.h>

#include "data/manifest/manifest_scan.h"
#include "expect_manifest.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

// Name, version, description is the order of the array form in the table below; the record wants
// the description before the version, so the two change places in the return.
PackageManifest pyproject(std::optional<std::string> name = {},
                          std::optional<std::string> version = {},
                          std::optional<std::string> desc = {},
                          std::optional<std::string> license = {}, uint64_t deps = 0) {
  return PackageManifest{
      std::move(name),          std::move(desc), std::move(version), std::move(license), deps,
      PackageManager::PyProject};
}

struct Case {
  const char* what;
  std::string toml;
  std::optional<PackageManifest> expect;  // none: the file fails
};

TEST(PyProjectManifest, ReadsTheProjectTable) {
  // Dependencies are counted as listed, so a, b, a gives 3, and the optional ones add nothing. A
  // license may be a string or a table with text; a table with only a file, or a date-time, leaves
  // it absent, while other types fail the file. The array form needs at least the first four
  // values, takes the fifth as dependencies and passes over a sixth. A date-time as the project
  // itself gives an empty record. A syntax error in an unrelated table still fails the whole file.
  const Case cases[] = {
      {"full table",
       "[project]\nname = \"pkg\"\nversion = \"1.0\"\ndescription = \"d\"\nlicense = \"MIT\"\n"
       "dependencies = [\"a\", \"b\", \"a\"]\n[project.optional-dependencies]\nx = [\"c\"]\n",
       pyproject("pkg", "1.0", "d", "MIT", 3)},
      {"only urls", "[project.urls]\nhome = \"https://x\"\n", pyproject()},
      {"license table with text", "[project]\nlicense = { text = \"Apache\" }\n",
       pyproject({}, {}, {}, "Apache", 0)},
      {"license table with only file", "[project]\nlicense = { file = \"LICENSE\" }\n",
       pyproject()},
      {"license date-time", "[project]\nlicense = 1979-05-27T07:32:00Z\n", pyproject()},
      {"license integer", "[project]\nlicense = 1\n", std::nullopt},
      {"license array", "[project]\nlicense = [\"MIT\"]\n", std::nullopt},
      {"license text not a string", "[project]\nlicense = { text = 1 }\n", std::nullopt},
      {"version number", "[project]\nversion = 1.0\n", std::nullopt},
      {"dependencies a string", "[project]\ndependencies = \"a\"\n", std::nullopt},
      {"dependencies with a number", "[project]\ndependencies = [\"a\", 1]\n", std::nullopt},
      {"syntax error elsewhere", "[project]\nname = \"x\"\n[tool.x]\ny = = 1\n", std::nullopt},
      {"array of four", "project = [\"n\", \"1.2\", \"desc\", \"BSD\"]\n",
       pyproject("n", "1.2", "desc", "BSD", 0)},
      {"array of five", "project = [\"n\", \"1.2\", \"desc\", \"BSD\", [\"x\"], 7]\n",
       pyproject("n", "1.2", "desc", "BSD", 1)},
      {"array of three", "project = [\"n\", \"1.2\", \"desc\"]\n", std::nullopt},
      {"date-time project", "project = 1979-05-27\n", pyproject()},
      {"string project", "project = \"x\"\n", std::nullopt},
      {"quoted key", "\"project\" = { name = \"q\" }\n", pyproject("q", {}, {}, {}, 0)},
      {"dotted key", "project.name = \"dot\"\n", pyproject("dot", {}, {}, {}, 0)},
      {"empty description", "[project]\ndescription = \"\"\n", pyproject({}, {}, "", {}, 0)},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    // The same file is written anew for each row, and the path goes to the check because the
    // expected error message quotes it.
    auto path = dir.write("pyproject.toml", c.toml);
    test::expect_manifest(read_pyproject_manifest(path), c.expect, path, c.what);
  }
}

TEST(PyProjectManifest, ErrorsThatAreNotParseErrors) {
  test::TempDir dir;
  auto no_project = read_pyproject_manifest(dir.write("a/pyproject.toml", "[tool.x]\na = 1\n"));
  ASSERT_FALSE(no_project.ok());
  // One link only: the file is valid TOML, so the message is not wrapped in a parse error.
  EXPECT_EQ(no_project.error().chain(),
            std::vector<std::string>{"pyproject.toml has no [project] table"});

  // Here bad UTF-8 is a failure to read, whereas the Cargo reader's table expects a parse failure
  // for the same byte.
  auto bad_utf8 = dir.write("b/pyproject.toml", "[project]\nname = \"\xff\"\n");
  auto m = read_pyproject_manifest(bad_utf8);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().message(), "Failed to read pyproject.toml at '" + bad_utf8.string() + "'");
}

}  // namespace
}  // namespace rg

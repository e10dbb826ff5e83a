// Regression cases for the TOML manifest readers found while probing them with hostile files.
#include <gtest/gtest.h>

#include <string>

#include "data/manifest/manifest_scan.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

std::string dotted(size_t parts) {
  std::string key = "a";
  for (size_t i = 1; i < parts; ++i) key += ".a";
  return key;
}

std::string repeated(std::string_view part, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

// The TOML library recursed once per part of a dotted key: a key of 100,000 parts crashed the
// run from the manifest scan. Such a manifest is now an error value (and so passed over by the
// scan); dots in strings, comments and an ordinary float array stay harmless.
TEST(TomlManifestRegression, DeeplyDottedKeysAreErrorsNotCrashes) {
  const std::string package = "[package]\nname = \"p\"\nversion = \"1.0.0\"\n";
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {"Cargo table header", "Cargo.toml", package + "[" + dotted(100000) + "]\n", false},
      {"Cargo dotted key", "Cargo.toml", package + dotted(100000) + " = 1\n", false},
      {"pyproject table header", "pyproject.toml",
       "[project]\nname = \"p\"\n[tool." + dotted(100000) + "]\n", false},
      {"dots in strings and comments", "Cargo.toml",
       package + "description = \"" + std::string(5000, '.') + "\"\n# " + std::string(5000, '.') +
           "\n[package.metadata]\nx = '''" + std::string(5000, '.') + "'''\n",
       true},
      {"a thousand floats", "Cargo.toml",
       package + "[package.metadata]\nx = [" + repeated("1.5, ", 1000) + "2.5]\n", true},
      {"1,100 floats on one line of a tool table", "pyproject.toml",
       "[project]\nname = \"p\"\n[tool.x]\ny = [" + repeated("0.5,", 1100) + "1.5]\n", true},
      {"floats in inline tables", "pyproject.toml",
       "[project]\nname = \"p\"\n[tool.x]\ny = [" + repeated("{a.b = 0.5, c = 1.5}, ", 600) + "]\n",
       true},
      {"dotted key inside an inline table", "pyproject.toml",
       "[project]\nname = \"p\"\n[tool]\nx = { " + dotted(100000) + " = 1 }\n", false},
      {"dotted key of quoted parts with spaces", "Cargo.toml",
       package + "[package.metadata]\n\"a\"" + repeated(" . 'a'", 100000) + " = 1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const auto path = dir.write(c.file, c.text);
    Result<PackageManifest> manifest = std::string_view(c.file) == "Cargo.toml"
                                           ? read_cargo_manifest(path)
                                           : read_pyproject_manifest(path);
    EXPECT_EQ(manifest.ok(), c.parses);
    if (!manifest.ok()) {
      EXPECT_EQ(manifest.error().message(),
                (std::string_view(c.file) == "Cargo.toml" ? "Failed to parse Cargo.toml at '"
                                                          : "Failed to parse pyproject.toml at '") +
                    path.string() + "'");
    }
  }
}

}  // namespace
}  // namespace rg

/*
 * Writes small configuration files to a temporary directory and checks how ConfigSnapshot answers
 * for booleans and paths. Both tests run through a table, and each row gets its own directory and
 * snapshot, so no entry carries over to the next row. In both lookups std::nullopt stands for a
 * missing key as well as for a value that cannot be used.
 */
#include "data/objects/config_snapshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg::git {
namespace {

// One configuration file holding `lines` in section [t], as the snapshot reads it.
ConfigSnapshot snapshot_of(const test::TempDir& dir, const std::string& lines) {
  test::isolate_git_library();
  Result<ConfigSnapshot> config = ConfigSnapshot::of_file(dir.write("config", "[t]\n" + lines));
  // ASSERT macros need a void function, so a failed load is thrown instead, which gtest reports as
  // a failure of the calling test.
  if (!config.ok()) throw std::runtime_error(config.error().message());
  return std::move(*config);
}

TEST(ConfigSnapshot, ReadsBooleansByGitsRules) {
  struct Case {
    const char* line;  // the entry of key t.k
    std::optional<bool> expected;
  };
  // A bare key is true while a key with an empty value is false, so the reader has to tell "no
  // value" from "empty value".
  const Case cases[] = {
      {"k", true},
      {"k =", false},
      {"k = true", true},
      {"k = YES", true},
      {"k = on", true},
      {"k = 1", true},
      {"k = 7", true},
      {"k = false", false},
      {"k = No", false},
      {"k = off", false},
      {"k = 0", false},
      {"k = maybe", std::nullopt},
      {"other = true", std::nullopt},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    ConfigSnapshot config = snapshot_of(dir, std::string(c.line) + "\n");
    EXPECT_EQ(config.get_bool("t.k"), c.expected) << c.line;
    EXPECT_EQ(git_error_last(), nullptr) << c.line << ": a failed lookup leaves no error behind";
  }
}

TEST(ConfigSnapshot, ExpandsPathsAsGitDoes) {
  struct Case {
    const char* value;
    std::optional<std::string> home;
    std::optional<std::string> expected;
  };
  // Only a leading tilde expands: "a~b" stays, and a relative path is not joined to the home
  // directory. A named user is looked up on the system, so "~root" works without a home and
  // expects root to live in /root.
  const Case cases[] = {
      {"~/ignores", "/h", "/h/ignores"},
      {"~", "/h", "/h"},
      {"~/ignores", std::nullopt, std::nullopt},
      {"~root/ignores", std::nullopt, "/root/ignores"},
      {"~no-such-user-here/x", "/h", std::nullopt},
      {"conf/ignores", "/h", "conf/ignores"},
      {"/etc/a~b", "/h", "/etc/a~b"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    ConfigSnapshot config = snapshot_of(dir, std::string("p = ") + c.value + "\n");
    EXPECT_EQ(config.get_path("t.p", c.home), c.expected) << c.value;
  }
  test::TempDir dir;
  EXPECT_EQ(snapshot_of(dir, "").get_path("t.p", "/h"), std::nullopt);
}

}  // namespace
}  // namespace rg::git

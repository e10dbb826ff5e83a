#include "data/state/refspec.h"

#include <gtest/gtest.h>

namespace rg::git {
namespace {

// Refspecs Git refuses; where it sends names is checked against git itself in head_test.cpp.
TEST(Refspec, RefusesWhatGitRefuses) {
  const std::pair<const char*, bool> refused[] = {
      {"^refs/heads/a:refs/heads/b", false},  // a negative refspec has one side
      {"^", false},
      {"refs/heads/*:refs/heads/x", false},  // '*' on one side only
      {"refs/heads/x:refs/heads/*", true},
      {"refs/heads/**:refs/x/**", false},
      {"refs/heads/main:", false},  // an empty push destination
      {"refs/heads/*", true},       // a fetch pattern must say where it stores
  };
  for (const auto& [text, fetch] : refused) EXPECT_FALSE(parse_refspec(text, fetch)) << text;
}

TEST(Refspec, AppliesTheFirstMatchUnlessANegativeOneMatches) {
  struct Case {
    std::vector<std::string> specs;
    const char* name;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{"+refs/heads/*:refs/remotes/o/*"}, "refs/heads/a/b", "refs/remotes/o/a/b"},
      {{"refs/heads/m*n:refs/x/*-y"}, "refs/heads/main", "refs/x/ai-y"},
      {{"refs/heads/m*n:refs/x/*"}, "refs/heads/mn", "refs/x/"},
      {{"refs/heads/ma*ain:refs/x/*"}, "refs/heads/main", std::nullopt},  // no overlap
      {{"@:refs/heads/x"}, "HEAD", "refs/heads/x"},
      {{":"}, "refs/heads/main", std::nullopt},
      {{"refs/heads/main", "refs/heads/main:refs/heads/p"}, "refs/heads/main", "refs/heads/p"},
      {{"refs/heads/*:refs/heads/*", "^refs/heads/m*"}, "refs/heads/main", std::nullopt},
      {{"refs/heads/*:refs/heads/*", "^refs/heads/m*"}, "refs/heads/dev", "refs/heads/dev"},
  };
  for (const Case& c : cases) {
    std::vector<Refspec> specs = parse_refspecs(c.specs, false);
    EXPECT_EQ(apply_refspecs(specs, c.name), c.expected) << c.specs.front() << " " << c.name;
  }
  // A fetch refspec may store nothing: its match ends the search with an empty name.
  std::vector<Refspec> fetch =
      parse_refspecs({"refs/heads/main:", "+refs/heads/*:refs/remotes/o/*"}, true);
  EXPECT_EQ(apply_refspecs(fetch, "refs/heads/main"), "");
}

}  // namespace
}  // namespace rg::git

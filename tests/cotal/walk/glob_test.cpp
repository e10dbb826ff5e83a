#include "walk/glob.h"

#include <gtest/gtest.h>

namespace cotal::walk {
namespace {

struct Case {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(Glob, IgnoreFileSemantics) {
  const Case cases[] = {
      {"*.log", "debug.log", true},
      {"*.log", "dir/debug.log", false},  // "*" stays within one component
      {"a?c", "abc", true},
      {"a?c", "a/c", false},
      {"**/foo", "foo", true},
      {"**/foo", "a/b/foo", true},
      {"**/foo/bar", "x/foo/bar", true},
      {"a/**", "a/b", true},
      {"a/**", "a/b/c", true},
      {"a/**", "a", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"a**b", "axyb", true},  // not a whole component: an ordinary star
      {"a**b", "ax/yb", false},
      {"[abc].txt", "b.txt", true},
      {"[!abc].txt", "b.txt", false},
      {"[^abc].txt", "d.txt", true},
      {"[a-c]x", "cx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[[:digit:]]*", "7z", true},
      {"[[:digit:]]*", "z7", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"*", "", true},
      {"src/*.rs", "src/main.rs", true},
  };
  for (const Case& c : cases) {
    auto glob = Glob::compile(c.pattern, false);
    ASSERT_TRUE(glob.has_value()) << c.pattern;
    EXPECT_EQ(glob->matches(c.path), c.matches) << c.pattern << " ~ " << c.path;
  }
}

TEST(Glob, BracesOnlyWhenAsked) {
  auto with = Glob::compile("*.{c,h}", true);
  ASSERT_TRUE(with.has_value());
  EXPECT_TRUE(with->matches("a.c"));
  EXPECT_TRUE(with->matches("a.h"));
  EXPECT_FALSE(with->matches("a.cc"));
  auto nested = Glob::compile("{src,lib/{a,b}}/x", true);
  ASSERT_TRUE(nested.has_value());
  EXPECT_TRUE(nested->matches("lib/b/x"));
  auto without = Glob::compile("{a,b}", false);
  ASSERT_TRUE(without.has_value());
  EXPECT_TRUE(without->matches("{a,b}"));
}

TEST(Glob, UncompilablePatterns) {
  for (const char* bad : {"[abc", "trailing\\", "{a,b", "a}"})
    EXPECT_FALSE(Glob::compile(bad, true).has_value()) << bad;
}

TEST(Glob, LiteralPatternsAreRecognised) {
  EXPECT_EQ(Glob::compile("node_modules", false)->literal(), "node_modules");
  EXPECT_EQ(Glob::compile("a\\*b", false)->literal(), "a*b");
  EXPECT_FALSE(Glob::compile("*.o", false)->literal().has_value());
}

TEST(Glob, NoPatternMakesMatchingSlow) {
  // Backtracking matchers go exponential on this; ours is linear in pattern times path.
  auto glob = Glob::compile("*a*a*a*a*a*a*a*a*a*a*a*a*b", false);
  ASSERT_TRUE(glob.has_value());
  EXPECT_FALSE(glob->matches(std::string(5000, 'a')));
}

}  // namespace
}  // namespace cotal::walk

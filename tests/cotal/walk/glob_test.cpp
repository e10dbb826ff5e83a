#include "walk/glob.h"

#include <gtest/gtest.h>

#include <string>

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

// Groups are matched in place; where a group's edge meets a "*" run or a class, the pattern
// means what its written-out expansions mean, text joined to text.
TEST(Glob, BraceGroups) {
  const Case cases[] = {
      {"{a,b}{,c}", "a", true},
      {"{a,b}{,c}", "bc", true},
      {"{a,b}{,c}", "c", false},
      {"{x,{y,z}w}", "zw", true},
      {"{x,{y,z}w}", "w", false},
      {"src/{a,b}/**", "src/b/c/d", true},
      {"**/{a,b}", "x/y/b", true},
      {"[{]{a,b}", "{b", true},
      {"[{]{a,b}", "{", false},
      {"{*.[ch],Makefile}", "x.h", true},
      {"{*.[ch],Makefile}", "Makefile", true},
      {"{*.[ch],Makefile}", "x.o", false},
      {"{a,b/}**", "b/x/y", true},  // "b/**": everything below
      {"{a,b/}**", "ax", true},     // "a**": an ordinary star
      {"{a,b/}**", "a/x", false},
      {"*{*,}/x", "d/e/x", true},  // "**/x"
      {"*{*,}/x", "x", true},
  };
  for (const Case& c : cases) {
    auto glob = Glob::compile(c.pattern, true);
    ASSERT_TRUE(glob.has_value()) << c.pattern;
    EXPECT_EQ(glob->matches(c.path), c.matches) << c.pattern << " ~ " << c.path;
  }
  EXPECT_EQ(Glob::compile("a{b}c", true)->literal(), "abc");
  EXPECT_EQ(Glob::compile("a{}b", true)->literal(), "ab");
  EXPECT_FALSE(Glob::compile("{a,b}", true)->literal().has_value());
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(Glob, BraceLimits) {
  // At most 256 expansions, and at most 256 groups in one of them.
  EXPECT_TRUE(Glob::compile(repeat("{a,b}", 8), true).has_value());
  EXPECT_FALSE(Glob::compile(repeat("{a,b}", 9), true).has_value());
  EXPECT_TRUE(Glob::compile(repeat("{a}", 256), true).has_value());
  EXPECT_FALSE(Glob::compile(repeat("{a}", 257), true).has_value());
  EXPECT_TRUE(Glob::compile(repeat("{", 256) + "a" + repeat("}", 256), true).has_value());
  EXPECT_FALSE(Glob::compile(repeat("{", 257) + "a" + repeat("}", 257), true).has_value());
  EXPECT_FALSE(Glob::compile(repeat("{", 100000) + "a" + repeat("}", 100000), true).has_value());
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

// A pattern of megabytes stays within a few times its size once compiled: literal bytes are
// runs over one text and a class is one 256-bit set, not a token with a vector per character.
TEST(Glob, CompiledFormStaysNearThePatternSize) {
  const std::string x(1 << 20, 'x');
  std::string classes;
  for (int i = 0; i < 4096; ++i) classes += "[a-z]";
  struct Large {
    std::string pattern;
    bool braces;
    size_t bytes_per_pattern_byte;
    std::string matching, other;
  };
  const Large cases[] = {
      {x, false, 1, x, x + "x"},
      {x, true, 1, x, "y" + x},
      {"*" + x + "*", true, 1, "a" + x + "b", "a" + x + "/b"},
      {x + "?" + x, false, 2, x + "y" + x, x + "/" + x},
      {"{a,b}" + x, true, 2, "b" + x, "c" + x},
      // 256 expansions, each held once in place.
      {x + repeat("{a,b}", 8), true, 2, x + "abbaabab", x + "abbaabac"},
      {repeat("{a,b}/", 8) + x, true, 2, "b/a/b/b/a/a/a/b/" + x, "b/a/b/b/a/a/a/" + x},
      {classes, false, 16, std::string(4096, 'q'), std::string(4095, 'q') + "Q"},
  };
  for (const Large& c : cases) {
    auto glob = Glob::compile(c.pattern, c.braces);
    ASSERT_TRUE(glob.has_value()) << c.pattern.substr(0, 12);
    EXPECT_LE(glob->compiled_size(), c.bytes_per_pattern_byte * c.pattern.size() + 4096)
        << c.pattern.substr(0, 12);
    EXPECT_TRUE(glob->matches(c.matching)) << c.pattern.substr(0, 12);
    EXPECT_FALSE(glob->matches(c.other)) << c.pattern.substr(0, 12);
  }
  EXPECT_EQ(Glob::compile(x, true)->literal(), x);
}

TEST(Glob, NoPatternMakesMatchingSlow) {
  // Backtracking matchers go exponential on this; ours is linear in pattern times path.
  auto glob = Glob::compile("*a*a*a*a*a*a*a*a*a*a*a*a*b", false);
  ASSERT_TRUE(glob.has_value());
  EXPECT_FALSE(glob->matches(std::string(5000, 'a')));
}

}  // namespace
}  // namespace cotal::walk

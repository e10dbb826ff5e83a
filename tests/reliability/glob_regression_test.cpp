// Regression cases for the glob compiler found while fuzzing and probing it.
#include <gtest/gtest.h>

#include <string>

#include "walk/glob.h"

namespace cotal::walk {
namespace {

std::string repeated(std::string_view part, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

// Brace expansion recursed once per group: ten thousand groups, nested or in a row, overflowed
// the stack. A pattern with that many groups now does not compile, like any other pattern the
// walk cannot use (an exclusion that does not compile is passed over).
TEST(GlobRegression, ThousandsOfBraceGroupsDoNotCompile) {
  struct Case {
    const char* name;
    std::string pattern;
  };
  const Case cases[] = {
      {"nested", std::string(10000, '{') + "a" + std::string(10000, '}')},
      {"in a row", repeated("{a}", 10000)},
      {"one past the limit", repeated("{a}", 257)},
  };
  for (const Case& c : cases) EXPECT_FALSE(Glob::compile(c.pattern, true).has_value()) << c.name;
}

TEST(GlobRegression, BraceGroupsUpToTheLimitStillWork) {
  auto in_a_row = Glob::compile(repeated("{a,b}", 8) + repeated("{a}", 248), true);
  ASSERT_TRUE(in_a_row.has_value());
  EXPECT_TRUE(in_a_row->matches("abababab" + std::string(248, 'a')));
  auto nested = Glob::compile(std::string(256, '{') + "x" + std::string(256, '}'), true);
  ASSERT_TRUE(nested.has_value());
  EXPECT_TRUE(nested->matches("x"));
}

}  // namespace
}  // namespace cotal::walk

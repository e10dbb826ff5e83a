/*
 * Checks the order in which the home directory is looked up, against a fixed environment instead
 * of the real one, and that console setup reports success.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace rg {
namespace {

TEST(HomeDirectory, PrefersUserProfileThenHomeThenThePasswordDatabase) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::optional<std::string> password_home;
    std::optional<std::string> expected;
  };
  // A variable set to the empty string counts as unset, so the search moves on to the next source.
  // With no source left, the result is empty, not an empty path.
  const Case cases[] = {
      {{{"USERPROFILE", "/profile"}, {"HOME", "/home/a"}}, "/pw", "/profile"},
      {{{"USERPROFILE", ""}, {"HOME", "/home/a"}}, "/pw", "/home/a"},
      {{{"HOME", "/home/a"}}, "/pw", "/home/a"},
      {{{"HOME", ""}}, "/pw", "/pw"},
      {{}, "/pw", "/pw"},
      {{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    FixedEnvironment env;
    env.variables = c.variables;
    env.password_home = c.password_home;
    auto home = home_directory(env);
    EXPECT_EQ(home ? std::optional<std::string>(home->string()) : std::nullopt, c.expected);
  }
}

TEST(Console, SucceedsWithoutATerminal) { EXPECT_TRUE(enable_escape_sequences().ok()); }

}  // namespace
}  // namespace rg

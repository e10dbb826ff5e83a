/*
 * Exercises a regular expression wrapper whose compile and is_match each give a result that may
 * hold an error, so a pattern that compiles can still fail on a subject.
 */
#include "util/user_regex.h"

#include <gtest/gtest.h>

namespace rg {
namespace {

TEST(UserRegex, ClassesAreUnicodeAware) {
  auto re = UserRegex::compile(R"(^\w+$)");
  ASSERT_TRUE(re.ok());
  EXPECT_TRUE(*re->is_match("Zoë"));
  EXPECT_FALSE(*re->is_match("two words"));
}

TEST(UserRegex, CompileFailureGivesCompilerMessage) {
  auto re = UserRegex::compile("[");
  ASSERT_FALSE(re.ok());
  EXPECT_EQ(re.error().message(), "missing terminating ] for character class at offset 1");
}

TEST(UserRegex, InvalidUtf8SubjectNeverMatches) {
  auto re = UserRegex::compile("a");
  ASSERT_TRUE(re.ok());
  EXPECT_FALSE(*re->is_match("\xff\xfe"));
  EXPECT_TRUE(
      *re->is_match("\xff"
                    "a"));
}

TEST(UserRegex, CatastrophicBacktrackingIsAnErrorNotAHang) {
  auto re = UserRegex::compile("^(a+)+$");
  ASSERT_TRUE(re.ok());
  // Nested pluses can split forty letters in 2^39 ways, and the final ! defeats each of them.
  auto m = re->is_match(std::string(40, 'a') + "!");
  EXPECT_FALSE(m.ok());
}

}  // namespace
}  // namespace rg

/*
 * Pins the size and both ends of the language table, whose order other code relies on, and the
 * value names that contain symbols such as c++.
 */
#include "cli/language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "util/writer.h"

namespace rg {
namespace {

TEST(Language, ValueNamesFollowTableOrder) {
  const auto& all = values<Language>();
  ASSERT_EQ(all.size(), 125u);
  EXPECT_EQ(value_name(all.front()), "abap");
  EXPECT_EQ(value_name(all.back()), "zsh");
  EXPECT_EQ(from_value_name<Language>("c++"), Language::Cpp);
  EXPECT_EQ(from_value_name<Language>("c#"), Language::CSharp);
  EXPECT_EQ(from_value_name<Language>("f#"), Language::FSharp);
}

}  // namespace
}  // namespace rg

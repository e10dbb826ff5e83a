/*
 * Checks that a count may carry a leading plus sign.
 */
#include "cli/value_lists.h"

#include <gtest/gtest.h>

namespace rg {
namespace {

TEST(ParseCount, AcceptsOptionalPlus) {
  auto parsed = parse_count("+5");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed, 5u);
}

}  // namespace
}  // namespace rg

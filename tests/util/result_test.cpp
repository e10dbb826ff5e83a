/*
 * Exercises Result and Status through small functions that fail on demand, checking that errors
 * pass through the RG_TRY macros unchanged and that context() puts its message in front of the
 * chain.
 */
#include "util/result.h"

#include <gtest/gtest.h>

namespace rg {
namespace {

std::string fmt_odd(int n);

Result<int> half(int n) {
  if (n % 2 != 0) return Error(fmt_odd(n));
  return n / 2;
}
std::string fmt_odd(int n) { return std::to_string(n) + " is odd"; }

Result<int> quarter(int n) {
  // On an odd n this returns half's error at once, so the context below is never added.
  RG_TRY(int h, half(n));
  // quarter(6) gets h = 3, and half(3) then fails with "3 is odd" under the context.
  return std::move(half(h)).context("Failed to take a quarter of " + std::to_string(n));
}

TEST(Result, CarriesValueOrErrorChainOutermostFirst) {
  Result<int> ok = quarter(8);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 2);

  Result<int> first = quarter(3);  // fails in the first step: no context added
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().chain(), std::vector<std::string>{"3 is odd"});

  Result<int> second = quarter(6);  // fails in the second step, under the context
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().chain(),
            (std::vector<std::string>{"Failed to take a quarter of 6", "3 is odd"}));
}

Status check_positive(int n) {
  if (n <= 0) return Error("not positive");
  return Ok{};
}

Status check_both(int a, int b) {
  // A failure of `a` returns here without context; only a failure of `b` gains "second".
  RG_TRY_STATUS(check_positive(a));
  return check_positive(b).context("second");
}

TEST(Result, StatusPropagates) {
  EXPECT_TRUE(check_both(1, 1).ok());
  EXPECT_EQ(check_both(0, 1).error().chain(), std::vector<std::string>{"not positive"});
  EXPECT_EQ(check_both(1, 0).error().chain(), (std::vector<std::string>{"second", "not positive"}));
}

}  // namespace
}  // namespace rg

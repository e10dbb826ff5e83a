/*
 * Checks the exact text float_text gives for a double: just enough digits to read back as the same
 * value, with ".0" on whole numbers.
 */
#include "render/float_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rg {
namespace {

TEST(FloatText, ShortestRoundTripInPlainOrExponentForm) {
  // The neighbours 0.00001, still plain, and 0.000001, already 1e-6, pin where the exponent form
  // begins.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {100.0, "100.0"},
      {50.0, "50.0"},
      {7.0, "7.0"},
      {100.0 / 3.0, "33.333333333333336"},
      {1.0 / 3.0 * 100.0, "33.33333333333333"},
      {2.0 / 3.0 * 100.0, "66.66666666666666"},
      {1.0 / 7.0 * 100.0, "14.285714285714285"},
      {0.25, "0.25"},
      {0.0123, "0.0123"},
      {0.00001234, "0.00001234"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {2.5e-7, "2.5e-7"},
      {1e15, "1000000000000000.0"},
      {5e-324, "5e-324"},
  };
  for (const Case& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace rg

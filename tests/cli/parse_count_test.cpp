/*
 * Checks parse_count against a table of texts: a good one gives its 64-bit count, a bad one gives
 * one of three messages, for an empty text, a bad digit or a number above UINT64_MAX.
 */
#include "cli/parse_count.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rg {
namespace {

struct CountCase {
  std::string_view text;
  // Empty when the text parses; then `value` holds the count.
  std::string_view error;
  uint64_t value = 0;
};

TEST(ParseCount, AcceptsOnlyAnOptionalPlusAndDigits) {
  const CountCase cases[] = {
      {"5", "", 5},
      {"+5", "", 5},
      {"007", "", 7},
      {"0", "", 0},
      {"18446744073709551615", "", UINT64_MAX},
      {"", "cannot parse integer from empty string"},
      {"+", "invalid digit found in string"},
      {"5 ", "invalid digit found in string"},
      {" 5", "invalid digit found in string"},
      {"1_000", "invalid digit found in string"},
      {"-1", "invalid digit found in string"},
      {"++5", "invalid digit found in string"},
      {"0x10", "invalid digit found in string"},
      {"\xEF\xBC\x95", "invalid digit found in string"},  // a full-width digit
      {"18446744073709551616", "number too large to fit in target type"},
      {"99999999999999999999999", "number too large to fit in target type"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    auto parsed = parse_count(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(parsed.ok()) << parsed.error().message();
      EXPECT_EQ(*parsed, c.value);
    } else {
      ASSERT_FALSE(parsed.ok());
      // Comparing the chain with a single entry shows that parse_count adds no context of its own
      // around the message.
      EXPECT_EQ(parsed.error().chain(), std::vector<std::string>{std::string(c.error)});
    }
  }
}

// The 20 nines already exceed the largest count, yet the x is what gets reported. Parsing
// therefore cannot stop at the overflow; it has to look at the remaining characters first.
TEST(ParseCount, ReportsABadDigitAfterAnOverflowAsABadDigit) {
  auto parsed = parse_count("99999999999999999999x");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message(), "invalid digit found in string");
}

}  // namespace
}  // namespace rg

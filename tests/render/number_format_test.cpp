/*
 * Checks the texts for counts, with digits grouped from the right, and for byte sizes, in steps of
 * 1024 with at most two decimals.
 */
#include "render/fields/number_format.h"

#include <gtest/gtest.h>

namespace rg {
namespace {

TEST(NumberFormat, GroupsDigitsByThreeWithTheSeparator) {
  struct Row {
    uint64_t count;
    NumberSeparator separator;
    std::string expected;
  };
  // The leftmost group may be short, as in 1,234,567. The Space separator is U+202F, a narrow
  // no-break space, not an ASCII blank.
  const Row rows[] = {
      {0, NumberSeparator::Comma, "0"},
      {999, NumberSeparator::Comma, "999"},
      {1000, NumberSeparator::Comma, "1,000"},
      {1234567, NumberSeparator::Plain, "1234567"},
      {1234567, NumberSeparator::Comma, "1,234,567"},
      {1234567, NumberSeparator::Space, "1\u202F234\u202F567"},
      {1234567, NumberSeparator::Underscore, "1_234_567"},
      {123456, NumberSeparator::Comma, "123,456"},
      {18446744073709551615u, NumberSeparator::Comma, "18,446,744,073,709,551,615"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(numfmt_grouped(row.count, row.separator), row.expected) << row.count;
  }
}

TEST(NumberFormat, ByteSizesRoundHalvesAwayFromZero) {
  struct Row {
    uint64_t bytes;
    std::string expected;
  };
  // The unit is chosen before rounding, and trailing zeros are dropped: the 5.1 MiB row is
  // slightly over 5.1 and would otherwise read 5.10. The largest count is just under 16 EiB and
  // rounds up to it.
  const Row rows[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1 KiB"},
      {1152, "1.13 KiB"},  // exactly 1.125: a half, rounded up
      {1536, "1.5 KiB"},
      {1048575, "1024 KiB"},  // stays in KiB although it rounds to 1024
      {1048576, "1 MiB"},
      {5 * 1048576 + 104858, "5.1 MiB"},
      {1073741824, "1 GiB"},
      {1099511627776, "1 TiB"},
      {1125899906842624, "1 PiB"},
      {1152921504606846976, "1 EiB"},
      {18446744073709551615u, "16 EiB"},
  };
  for (const Row& row : rows) EXPECT_EQ(byte_size_text(row.bytes), row.expected) << row.bytes;
}

}  // namespace
}  // namespace rg

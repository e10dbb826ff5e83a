/*
 * Checks how timestamps become text, as ISO 8601 in UTC or as an age relative to a given moment.
 * Both the timestamp and the current time are passed in as seconds, so no clock is read. The
 * tables sit on the limits, where a comparison that is off by one second would show.
 */
#include "render/fields/time_text.h"

#include <gtest/gtest.h>

namespace rg {
namespace {

TEST(TimeText, Iso8601ForTheYearsZeroToNineThousandNineHundredNinetyNine) {
  struct Row {
    int64_t seconds;
    std::optional<std::string> expected;
  };
  // Seconds before 1970 must round down to the day: -1 is 23:59:59 of the day before, not a
  // negative time. The first second of year 0 and the last of year 9999 still give a text, and one
  // second beyond either gives nullopt.
  const Row rows[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1709647629, "2024-03-05T14:07:09Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {-86400, "1969-12-31T00:00:00Z"},
      {-62167219200, "0000-01-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {-62167219201, std::nullopt},
      {253402300800, std::nullopt},
      {INT64_MIN, std::nullopt},
      {INT64_MAX, std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(format_iso8601_utc(row.seconds), row.expected) << row.seconds;
}

TEST(TimeText, RelativeTextsByAge) {
  const int64_t now = 1'700'000'000;
  struct Row {
    int64_t age;  // now - timestamp
    std::string expected;
  };
  // Several rows come in pairs, the last second of one text and the first of the next: 90 is "a
  // minute ago", 91 already "2 minutes ago". A negative age lies in the future and reads "in ...".
  const Row rows[] = {
      {0, "now"},
      {10, "now"},
      {-10, "now"},
      {11, "11 seconds ago"},
      {45, "45 seconds ago"},
      {46, "a minute ago"},
      {90, "a minute ago"},
      {91, "2 minutes ago"},
      {2700, "45 minutes ago"},
      {2701, "an hour ago"},
      {5400, "an hour ago"},
      {5401, "2 hours ago"},
      {79200, "22 hours ago"},
      {79201, "a day ago"},
      {129600, "a day ago"},
      {129601, "2 days ago"},
      {561600, "6 days ago"},
      {561601, "a week ago"},
      {907201, "2 weeks ago"},
      {2505600, "4 weeks ago"},
      {2505601, "a month ago"},
      {3888001, "2 months ago"},
      {29808000, "11 months ago"},
      {29808001, "a year ago"},
      {47260800, "a year ago"},
      {47260801, "2 years ago"},
      {10 * 31536000, "10 years ago"},
      {-3 * 86400, "in 3 days"},
      {-11, "in 11 seconds"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(format_time(false, now - row.age, now), row.expected) << row.age;
  }
}

TEST(TimeText, IsoModeAndItsFallback) {
  EXPECT_EQ(format_time(true, 951782400, 0), "2000-02-29T00:00:00Z");
  // Outside the years 0..9999 the relative text stands in.
  EXPECT_EQ(format_time(true, 253402300800, 253402300800 - 120), "in 2 minutes");
}

TEST(TimeText, ExtremeDistancesSaturateInsteadOfOverflowing) {
  // The signed difference saturates at the 64-bit limit: 2^63 - 1 seconds.
  EXPECT_EQ(format_time(false, INT64_MAX, 0), "in 292471208677 years");
  // 2^63 - 1 seconds divided by a 365-day year of 31536000 seconds is about 292471208677.5, and
  // the fraction is dropped.
  EXPECT_EQ(format_time(false, INT64_MIN, 1'700'000'000), "292471208677 years ago");
}

}  // namespace
}  // namespace rg

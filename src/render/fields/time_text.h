// Points in time as texts: relative to now ("3 weeks ago", "in 2 days") or ISO 8601 UTC.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rg {

// Where "now" comes from: the system clock in a run, a fixed value in tests.
using Clock = std::function<int64_t()>;

// Seconds since 1970 by the system clock, fractions dropped; a clock before 1970 reads 0.
int64_t system_now();

// The rounded length of a time span.
struct TimePeriod {
  enum class Kind : uint8_t { Now, Seconds, Minutes, Hours, Days, Weeks, Months, Years };
  Kind kind = Kind::Now;
  uint64_t count = 0;  // unused for Now
  friend bool operator==(const TimePeriod&, const TimePeriod&) = default;
};

// The period of a span of `seconds`, by the table of rounding steps.
TimePeriod time_period(uint64_t seconds);
// "now", "11 seconds", "a minute", "2 hours", ...
std::string time_period_text(TimePeriod period);

// "YYYY-MM-DDTHH:MM:SSZ" for the years 0 to 9999; none outside them.
std::optional<std::string> format_iso8601_utc(int64_t seconds);

// The ISO text when `iso_time` is set and the time has one, else the time relative to `now`.
std::string format_time(bool iso_time, int64_t timestamp, int64_t now);

}  // namespace rg

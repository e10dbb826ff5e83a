#include "render/fields/time_text.h"

#include <fmt/format.h>

#include <chrono>

#include "render/fields/field.h"

namespace rg {
namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (the era-based civil-date conversion).
struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// |a - b| with the signed difference saturated at the 64-bit limits.
uint64_t saturating_distance(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) {
    difference = a < b ? INT64_MIN : INT64_MAX;
  }
  // Negating in unsigned arithmetic: |INT64_MIN| is representable there.
  return difference < 0 ? 0 - static_cast<uint64_t>(difference) : static_cast<uint64_t>(difference);
}

std::string time_field_value(const RenderOptions& options, const Time& time, const Clock& clock) {
  return format_time(options.iso_time, time.seconds, clock ? clock() : system_now());
}

}  // namespace

int64_t system_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : seconds;
}

TimePeriod time_period(uint64_t f) {
  using K = TimePeriod::Kind;
  const auto at_least_2 = [](uint64_t n) { return n < 2 ? uint64_t{2} : n; };
  if (f <= 10) return {K::Now, 0};
  if (f <= 45) return {K::Seconds, f};
  if (f <= 90) return {K::Minutes, 1};
  if (f <= 2700) return {K::Minutes, at_least_2(f / 60)};
  if (f <= 5400) return {K::Hours, 1};
  if (f <= 79200) return {K::Hours, at_least_2(f / 3600)};
  if (f <= 129600) return {K::Days, 1};
  if (f <= 561600) return {K::Days, at_least_2(f / 86400)};
  if (f <= 907200) return {K::Weeks, 1};
  if (f <= 2505600) return {K::Weeks, at_least_2(f / 604800)};
  if (f <= 3888000) return {K::Months, 1};
  if (f <= 29808000) return {K::Months, at_least_2(f / 2592000)};
  if (f <= 47260800) return {K::Years, 1};
  return {K::Years, at_least_2(f / 31536000)};
}

std::string time_period_text(TimePeriod period) {
  using K = TimePeriod::Kind;
  const auto counted = [&](const char* one, const char* unit) {
    return period.count == 1 ? std::string(one) : fmt::format("{} {}", period.count, unit);
  };
  switch (period.kind) {
    case K::Now: return "now";
    case K::Seconds: return fmt::format("{} seconds", period.count);
    case K::Minutes: return counted("a minute", "minutes");
    case K::Hours: return counted("an hour", "hours");
    case K::Days: return counted("a day", "days");
    case K::Weeks: return counted("a week", "weeks");
    case K::Months: return counted("a month", "months");
    case K::Years: return counted("a year", "years");
  }
  return "now";
}

std::optional<std::string> format_iso8601_utc(int64_t seconds) {
  if (seconds < -62167219200 || seconds > 253402300799) return std::nullopt;
  // Floored division: a time before 1970 lies on the previous day at a non-negative second.
  int64_t days = seconds / 86400;
  int64_t second_of_day = seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    days -= 1;
  }
  const CivilDate date = civil_from_days(days);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day,
                     second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
}

std::string format_time(bool iso_time, int64_t timestamp, int64_t now) {
  if (iso_time) {
    if (std::optional<std::string> iso = format_iso8601_utc(timestamp)) return *std::move(iso);
  }
  const uint64_t distance = saturating_distance(timestamp, now);
  const std::string text = time_period_text(time_period(distance));
  if (distance <= 10) return text;
  return timestamp < now ? fmt::format("{} ago", text) : fmt::format("in {}", text);
}

std::string field_title(const CreatedInfo&) { return "Created"; }
std::string field_title(const LastChangeInfo&) { return "Last change"; }

std::vector<StyledLine> field_value(const CreatedInfo& field, const RenderOptions& options,
                                    const Clock& clock) {
  return {value_line(time_field_value(options, field.creation_date, clock))};
}
std::vector<StyledLine> field_value(const LastChangeInfo& field, const RenderOptions& options,
                                    const Clock& clock) {
  return {value_line(time_field_value(options, field.last_change, clock))};
}

}  // namespace rg

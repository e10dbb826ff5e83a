#include "render/fields/time_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "render/fields/field.h"

namespace rg {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// The relative texts count months of 30 days and years of 365 days.
constexpr days kMonth{30};
constexpr days kYear{365};

// A span up to this reads as "now", and one up to kSecondsUpTo in seconds.
constexpr seconds kNowUpTo{10};
constexpr seconds kSecondsUpTo{45};

// Beyond the seconds a span reads in the largest unit it has reached: as one unit up to
// `one_up_to` (about one and a half units), then counted in whole units, at least 2, up to
// `counted_up_to`, where the next unit takes over. The last unit counts on without end.
struct UnitStep {
  TimePeriod::Kind kind;
  seconds unit;
  seconds one_up_to;
  seconds counted_up_to;
};
constexpr UnitStep kUnitSteps[] = {
    {TimePeriod::Kind::Minutes, minutes{1}, seconds{90}, minutes{45}},
    {TimePeriod::Kind::Hours, hours{1}, minutes{90}, hours{22}},
    {TimePeriod::Kind::Days, days{1}, hours{36}, days{6} + hours{12}},
    {TimePeriod::Kind::Weeks, days{7}, days{10} + hours{12}, days{29}},
    {TimePeriod::Kind::Months, kMonth, days{45}, days{345}},
    {TimePeriod::Kind::Years, kYear, days{547}, seconds::max()},
};

// The ISO texts cover the years 0 to 9999.
constexpr std::chrono::sys_seconds kFirstIsoTime{
    std::chrono::sys_days{std::chrono::year{0} / std::chrono::January / 1}};
constexpr std::chrono::sys_seconds kLastIsoTime{
    std::chrono::sys_days{std::chrono::year{9999} / std::chrono::December / 31} + days{1} -
    seconds{1}};

constexpr uint64_t in_seconds(seconds span) { return static_cast<uint64_t>(span.count()); }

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
  if (f <= in_seconds(kNowUpTo)) return {K::Now, 0};
  if (f <= in_seconds(kSecondsUpTo)) return {K::Seconds, f};
  const auto counted = [f](const UnitStep& step) {
    return TimePeriod{step.kind, std::max<uint64_t>(2, f / in_seconds(step.unit))};
  };
  for (const UnitStep& step : kUnitSteps) {
    if (f <= in_seconds(step.one_up_to)) return {step.kind, 1};
    if (f <= in_seconds(step.counted_up_to)) return counted(step);
  }
  return counted(std::end(kUnitSteps)[-1]);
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

std::optional<std::string> format_iso8601_utc(int64_t since_epoch) {
  if (since_epoch < kFirstIsoTime.time_since_epoch().count() ||
      since_epoch > kLastIsoTime.time_since_epoch().count()) {
    return std::nullopt;
  }
  const std::chrono::sys_seconds time{seconds{since_epoch}};
  // Floored: a time before 1970 lies on its day at a non-negative time of day.
  const std::chrono::sys_days day = std::chrono::floor<days>(time);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<seconds> of_day{time - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     of_day.hours().count(), of_day.minutes().count(), of_day.seconds().count());
}

std::string format_time(bool iso_time, int64_t timestamp, int64_t now) {
  if (iso_time) {
    if (std::optional<std::string> iso = format_iso8601_utc(timestamp)) return *std::move(iso);
  }
  const uint64_t distance = saturating_distance(timestamp, now);
  const std::string text = time_period_text(time_period(distance));
  if (distance <= in_seconds(kNowUpTo)) return text;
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

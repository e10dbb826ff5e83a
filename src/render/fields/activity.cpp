// The Activity field: a sparkline of commits per month and their total.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "render/fields/field.h"
#include "render/fields/number_format.h"
#include "util/utf8.h"

namespace rg {

std::string field_title(const ActivityInfo&) { return "Activity"; }

std::vector<StyledLine> field_value(const ActivityInfo& field, const RenderOptions& options) {
  const std::vector<uint64_t>& months = field.commits_by_month;
  const std::string label = months.size() == 12 ? "1y" : fmt::format("{}m", months.size());

  uint64_t total = 0;
  uint64_t busiest = 0;
  for (uint64_t count : months) {
    // Saturating: a wrapped total would read as a small number.
    total = count > UINT64_MAX - total ? UINT64_MAX : total + count;
    busiest = std::max(busiest, count);
  }

  std::string sparkline;
  for (uint64_t count : months) {
    // Step k = ceil(7 * count / busiest), 1..7 for a month with commits; the product is taken in
    // 128 bits so no count can overflow it.
    unsigned step = 0;
    if (count != 0) {
      const unsigned __int128 scaled = static_cast<unsigned __int128>(count) * 7;
      step = static_cast<unsigned>((scaled + busiest - 1) / busiest);
    }
    append_utf8(sparkline, static_cast<char32_t>(0x2581 + step));
  }

  const std::string summary =
      total == 1
          ? fmt::format("1 commit ({})", label)
          : fmt::format("{} commits ({})", numfmt_grouped(total, options.number_separator), label);
  return {StyledLine{{{SegmentStyle::of(SegmentStyle::Kind::Sparkline), std::move(sparkline)},
                      value_segment(" " + summary)}}};
}

}  // namespace rg

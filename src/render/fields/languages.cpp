// The Languages field: a bar of coloured cells and a two-column legend.
#include <charconv>
#include <cmath>
#include <optional>

#include "render/fields/field.h"
#include "render/language_chips.h"
#include "util/utf8.h"

namespace rg {
namespace {

constexpr double kOtherThreshold = 1e-9;
constexpr char32_t kDefaultChip = 0x25CF;
constexpr double kBarCells = 26;

struct LegendItem {
  std::string name;
  uint32_t position = 0;
  std::optional<Language> language;  // none: "Other"
  double percentage = 0;
  char32_t chip = kDefaultChip;
};

double remainder_share(const LanguagesInfo& field) {
  double sum = 0;
  for (const LanguageWithPercentage& entry : field.languages_with_percentage) {
    sum += entry.percentage;
  }
  return 100 - sum;
}

// Every share gets at least one cell and is rounded on its own (halves away from zero), so the
// bar is about 26 cells long, not exactly.
size_t bar_cells(double percentage) {
  // A non-finite or negative share draws one cell; a share above 100 % fills no more than the
  // bar, which also keeps the conversion below defined.
  if (!std::isfinite(percentage)) return 1;
  double cells = std::round(percentage / 100 * kBarCells);
  if (!(cells >= 1)) return 1;
  if (cells > kBarCells) cells = kBarCells;
  return static_cast<size_t>(cells);
}

// One decimal, correctly rounded with exact ties to the even digit (12.25 gives 12.2).
std::string one_decimal(double value) {
  char buffer[400];  // enough for any double in fixed notation
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return std::string(buffer, result.ptr);
}

std::vector<LegendItem> legend_items(const LanguagesInfo& field, bool nerd_fonts) {
  std::vector<LegendItem> items;
  const auto& entries = field.languages_with_percentage;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Language language = entries[i].language;
    items.push_back({std::string(display_name(language)), static_cast<uint32_t>(i), language,
                     entries[i].percentage, nerd_fonts ? nerd_font_icon(language) : kDefaultChip});
  }
  const double other = remainder_share(field);
  if (other > kOtherThreshold) {
    items.push_back(
        {"Other", static_cast<uint32_t>(entries.size()), std::nullopt, other, kDefaultChip});
  }
  return items;
}

}  // namespace

std::string field_title(const LanguagesInfo& field) {
  const size_t count =
      field.languages_with_percentage.size() + (remainder_share(field) > kOtherThreshold ? 1 : 0);
  return count < 2 ? "Language" : "Languages";
}

std::vector<StyledLine> field_value(const LanguagesInfo& field, const RenderOptions& options) {
  const std::vector<LegendItem> items = legend_items(field, options.nerd_fonts);
  std::vector<StyledLine> lines;

  StyledLine bar;
  for (const LegendItem& item : items) {
    bar.segments.push_back({SegmentStyle::chip_background(item.position, item.language),
                            std::string(bar_cells(item.percentage), ' ')});
  }
  lines.push_back(std::move(bar));

  for (size_t i = 0; i < items.size(); i += 2) {
    StyledLine legend;
    for (size_t j = i; j < items.size() && j < i + 2; ++j) {
      const LegendItem& item = items[j];
      if (j > i) legend.segments.push_back(plain(" "));
      std::string chip;
      append_utf8(chip, item.chip);
      legend.segments.push_back(
          {SegmentStyle::chip_foreground(item.position, item.language), std::move(chip)});
      legend.segments.push_back(plain(" "));
      legend.segments.push_back(
          value_segment(item.name + " (" + one_decimal(item.percentage) + " %)"));
    }
    lines.push_back(std::move(legend));
  }
  return lines;
}

}  // namespace rg

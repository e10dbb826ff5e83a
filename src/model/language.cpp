#include "model/language.h"

#include <cstddef>

#include "util/fault.h"

namespace rg {
namespace {

// One language's fixed facts. Colours and logo are ranges of the shared arrays below.
struct LanguageRow {
  std::string_view display_name;
  std::string_view output_name;
  LanguageKind kind;
  uint16_t engine_language;
  uint8_t color_count;    // length of the basic list, and of the true list when present
  uint16_t basic_colors;  // index of the first basic colour in kColors
  int16_t true_colors;    // index of the first true colour in kColors; -1: none
  uint32_t logo_offset;   // into kLogoBlock, which is larger than 64 KiB
  uint16_t logo_length;
};

#include "language_table.inc"

static_assert(std::size(kRows) == value_count<Language>);

const LanguageRow& row(Language language) {
  const auto index = static_cast<size_t>(language);
  if (index >= std::size(kRows)) fault("Language value out of range");
  return kRows[index];
}

std::vector<TermColor> color_list(size_t first, size_t count) {
  return std::vector<TermColor>(kColors + first, kColors + first + count);
}

}  // namespace

const std::array<std::string_view, 125> ValueNames<Language>::names = kValueNames;

std::vector<TermColor> colors_from_numbers(const std::vector<uint8_t>& numbers) {
  std::vector<TermColor> colors;
  colors.reserve(numbers.size());
  for (uint8_t number : numbers) {
    // The user's numbers skip the default colour: 8..15 are the bright variants.
    if (number < 8) {
      colors.push_back(TermColor::named(number));
    } else if (number < 16) {
      colors.push_back(TermColor::named(static_cast<uint8_t>(number + 1)));
    } else {
      colors.push_back(TermColor::named(named_color::kDefault));
    }
  }
  return colors;
}

std::string_view display_name(Language language) { return row(language).display_name; }

std::string_view output_name(Language language) { return row(language).output_name; }

LanguageKind kind(Language language) { return row(language).kind; }

uint16_t engine_language(Language language) { return row(language).engine_language; }

std::vector<TermColor> logo_colors(Language language, bool true_color) {
  const LanguageRow& r = row(language);
  if (true_color && r.true_colors >= 0) {
    return color_list(static_cast<size_t>(r.true_colors), r.color_count);
  }
  return color_list(r.basic_colors, r.color_count);
}

std::string_view logo_text(Language language) {
  const LanguageRow& r = row(language);
  return {reinterpret_cast<const char*>(kLogoBlock) + r.logo_offset, r.logo_length};
}

}  // namespace rg

// The program's 125 languages: names, kind, engine language, logo colours and logo.
// The table is generated at build time from data/languages.tsv and data/logos/.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/value_lists.h"

namespace rg {

// 0..124 in alphabetical order of the output names ignoring case; enumerators are output names.
enum class Language : uint8_t {
#include "language_enum.inc"
};

// A colour of text: a named code 0..16 (8 = terminal default, 9..16 bright), a 256-colour
// palette index, or 24-bit RGB.
struct TermColor {
  enum class Kind : uint8_t { Named, Palette, Rgb };
  Kind kind = Kind::Named;
  uint8_t a = 8;  // named code, palette index, or red
  uint8_t g = 0;  // green (RGB only)
  uint8_t b = 0;  // blue (RGB only)

  static constexpr TermColor named(uint8_t code) { return {Kind::Named, code, 0, 0}; }
  static constexpr TermColor palette(uint8_t index) { return {Kind::Palette, index, 0, 0}; }
  static constexpr TermColor rgb(uint8_t r, uint8_t g, uint8_t b) { return {Kind::Rgb, r, g, b}; }
  friend constexpr bool operator==(const TermColor&, const TermColor&) = default;
};

namespace named_color {
inline constexpr uint8_t kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5,
                         kCyan = 6, kWhite = 7, kDefault = 8;
}

// Maps the user's colour numbers: 0..7 -> named 0..7, 8..15 -> bright 9..16, above -> default.
std::vector<TermColor> colors_from_numbers(const std::vector<uint8_t>& numbers);

std::string_view display_name(Language language);
std::string_view output_name(Language language);
LanguageKind kind(Language language);
// The statistics engine's language number, a cotal::SourceLanguage value.
uint16_t engine_language(Language language);
// True colours when asked for and present, else the basic colours; same length either way.
std::vector<TermColor> logo_colors(Language language, bool true_color);
// A view into the read-only logo block, valid for the whole run.
std::string_view logo_text(Language language);

template <>
struct ValueNames<Language> {
  static const std::array<std::string_view, 125> names;
};

}  // namespace rg

// The text model of the summary: lines of segments, each a text with a style. Styles say what a
// text is; the renderer alone decides its colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/language.h"

namespace rg {

struct SegmentStyle {
  enum class Kind : uint8_t {
    Title,
    Tilde,
    Underline,
    Key,
    Separator,
    Value,
    Logo,
    ChipForeground,
    ChipBackground,
    Sparkline,
    Palette,
    Plain,
  };
  Kind kind = Kind::Plain;
  // Logo: the marker digit in force; none draws in the terminal's default colour.
  std::optional<uint32_t> logo_color;
  // Chips: the legend position; Palette: the colour number 0..7.
  uint32_t number = 0;
  // Chips: the language; none stands for the "Other" share.
  std::optional<Language> language;

  static SegmentStyle of(Kind kind) { return SegmentStyle{kind, std::nullopt, 0, std::nullopt}; }
  static SegmentStyle logo(std::optional<uint32_t> color) {
    return SegmentStyle{Kind::Logo, color, 0, std::nullopt};
  }
  static SegmentStyle chip_foreground(uint32_t position, std::optional<Language> language) {
    return SegmentStyle{Kind::ChipForeground, std::nullopt, position, language};
  }
  static SegmentStyle chip_background(uint32_t position, std::optional<Language> language) {
    return SegmentStyle{Kind::ChipBackground, std::nullopt, position, language};
  }
  static SegmentStyle palette(uint32_t color) {
    return SegmentStyle{Kind::Palette, std::nullopt, color, std::nullopt};
  }
  friend bool operator==(const SegmentStyle&, const SegmentStyle&) = default;
};

struct Segment {
  SegmentStyle style;
  std::string text;  // may be empty; an empty styled text still writes its colour sequence
  friend bool operator==(const Segment&, const Segment&) = default;
};

// Rendered left to right and ended with a line feed; no segments is an empty line.
struct StyledLine {
  std::vector<Segment> segments;
  friend bool operator==(const StyledLine&, const StyledLine&) = default;
};

inline Segment plain(std::string text) {
  return {SegmentStyle::of(SegmentStyle::Kind::Plain), std::move(text)};
}
inline Segment value_segment(std::string text) {
  return {SegmentStyle::of(SegmentStyle::Kind::Value), std::move(text)};
}
// One line of one Value segment: the value of most fields.
inline StyledLine value_line(std::string text) {
  return StyledLine{{value_segment(std::move(text))}};
}

}  // namespace rg

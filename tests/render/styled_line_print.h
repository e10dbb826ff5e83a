// Readable test failure messages for styled lines.
#pragma once

#include <ostream>

#include "render/styled_line.h"

namespace rg {

// GoogleTest finds this overload through the argument's namespace, so it has to stay in rg beside
// Segment.
inline void PrintTo(const Segment& segment, std::ostream* os) {
  // Indexed by the numeric value of style.kind, so the names must keep the order of the
  // enumerators; a kind added or moved there needs the same change here.
  static constexpr const char* kKinds[] = {
      "Title", "Tilde",          "Underline",      "Key",       "Separator", "Value",
      "Logo",  "ChipForeground", "ChipBackground", "Sparkline", "Palette",   "Plain"};
  const SegmentStyle& style = segment.style;
  *os << kKinds[static_cast<int>(style.kind)];
  // Only set parts are printed, for example Logo{2}"ab" for a logo segment.
  if (style.logo_color) *os << "{" << *style.logo_color << "}";
  if (style.kind == SegmentStyle::Kind::ChipForeground ||
      style.kind == SegmentStyle::Kind::ChipBackground ||
      style.kind == SegmentStyle::Kind::Palette) {
    *os << "#" << style.number;
  }
  if (style.language) *os << "[" << static_cast<int>(*style.language) << "]";
  *os << "\"" << segment.text << "\"";
}

inline void PrintTo(const StyledLine& line, std::ostream* os) {
  *os << "(";
  for (size_t i = 0; i < line.segments.size(); ++i) {
    if (i > 0) *os << " ";
    PrintTo(line.segments[i], os);
  }
  *os << ")";
}

}  // namespace rg

/*
 * Turns an Info into styled lines in display order: the title with its underline, the fields in
 * stored order, then the colour palette. Each field is a variant whose title and value lines come
 * from overloads chosen by its type; this code only adds the key and the indentation. Lines are
 * appended to one shared vector, and segments carry styles, not colours.
 */
#include "render/info_lines.h"

#include <variant>

#include "render/fields/field.h"
#include "util/utf8.h"

namespace rg {
namespace {

using Kind = SegmentStyle::Kind;

Segment styled(Kind kind, std::string text) { return {SegmentStyle::of(kind), std::move(text)}; }

void append_title(const Title& title, std::vector<StyledLine>& lines) {
  StyledLine line;
  // An empty part is skipped, and the tilde is added only after an earlier part, so a lone name or
  // version stands without one.
  for (const std::string* part : {&title.git_username, &title.git_version}) {
    if (part->empty()) continue;
    if (!line.segments.empty()) {
      line.segments.push_back(plain(" "));
      line.segments.push_back(styled(Kind::Tilde, "~"));
      line.segments.push_back(plain(" "));
    }
    line.segments.push_back(styled(Kind::Title, *part));
  }
  if (line.segments.empty()) return;
  // Counted in characters, not bytes, so non-ASCII names don't lengthen the underline: "ann ~ git"
  // gives 3 + 3 + 3 = 9 dashes.
  size_t width = 0;
  for (const Segment& segment : line.segments) width += count_chars(segment.text);
  lines.push_back(std::move(line));
  lines.push_back(StyledLine{{styled(Kind::Underline, std::string(width, '-'))}});
}

// Lines whose segments are all empty count as no text; a single blank is enough to count as text.
bool has_text(const std::vector<StyledLine>& lines) {
  for (const StyledLine& line : lines) {
    for (const Segment& segment : line.segments) {
      if (!segment.text.empty()) return true;
    }
  }
  return false;
}

// Prefers the overload that takes the clock and falls back to the one without it, decided at
// compile time for each field type.
template <class Field>
std::vector<StyledLine> value_of(const Field& field, const RenderOptions& options,
                                 const Clock& clock) {
  if constexpr (requires { field_value(field, options, clock); }) {
    return field_value(field, options, clock);
  } else {
    return field_value(field, options);
  }
}

void append_field(const InfoFieldData& data, const RenderOptions& options, const Clock& clock,
                  std::vector<StyledLine>& lines) {
  std::visit(
      [&](const auto& field) {
        std::vector<StyledLine> values = value_of(field, options, clock);
        if (!has_text(values)) return;
        // The title is moved into the first line below, so its width must be taken before the
        // loop. "Project" gives 7 + 2 = 9 blanks.
        std::string title = field_title(field);
        // Continuation lines start under the first value character: title, ":" and a blank.
        const size_t indent = count_chars(title) + 2;
        for (size_t i = 0; i < values.size(); ++i) {
          StyledLine line;
          if (i == 0) {
            line.segments.push_back(styled(Kind::Key, std::move(title)));
            line.segments.push_back(styled(Kind::Separator, ":"));
            line.segments.push_back(plain(" "));
          } else {
            line.segments.push_back(plain(std::string(indent, ' ')));
          }
          for (Segment& segment : values[i].segments) line.segments.push_back(std::move(segment));
          lines.push_back(std::move(line));
        }
      },
      data);
}

}  // namespace

std::vector<StyledLine> build_info_lines(const Info& info, const RenderOptions& options,
                                         const Clock& clock) {
  std::vector<StyledLine> lines;
  if (info.title) append_title(*info.title, lines);
  for (const InfoFieldData& field : info.info_fields) append_field(field, options, clock, lines);
  // An empty line sets the palette apart; its eight segments hold three blanks each, so only their
  // style makes them visible.
  if (!options.no_color_palette) {
    lines.push_back(StyledLine{});
    StyledLine palette;
    for (uint32_t color = 0; color < 8; ++color) {
      palette.segments.push_back({SegmentStyle::palette(color), "   "});
    }
    lines.push_back(std::move(palette));
  }
  return lines;
}

}  // namespace rg

/*
 * Renders styled lines as terminal text. Each segment's style is resolved against the colour
 * scheme into a foreground, a background and a bold flag, which become the parameters of one
 * escape sequence. The text is sanitized on the way out, so the escape sequences in the result
 * come from the renderer alone. Every styled segment ends with a reset, so no style carries over
 * to the next.
 */
#include "render/styled_text.h"

#include <fmt/format.h>

#include <optional>

#include "render/language_chips.h"
#include "util/utf8.h"

namespace rg {
namespace {

using Kind = SegmentStyle::Kind;

// An absent colour writes no parameter at all, unlike the named default colour, which writes 39 or
// 49.
struct Look {
  std::optional<TermColor> foreground;
  std::optional<TermColor> background;
  bool bold = false;
};

TermColor named(uint8_t code) { return TermColor::named(code); }

// The "Other" share is white in both colour modes. Without true colour the six colours from red on
// repeat by legend position, so position 7 looks like position 1 (7 % 6 = 1).
TermColor chip_color(const SegmentStyle& style, const ColorScheme& colors) {
  if (!style.language) return named(named_color::kWhite);
  if (colors.true_color) return legend_color(*style.language);
  return named(static_cast<uint8_t>(named_color::kRed + style.number % 6));
}

Look look_of(const SegmentStyle& style, const ColorScheme& colors) {
  const TextColors& text = colors.text_colors;
  switch (style.kind) {
    case Kind::Title: return {text.title, std::nullopt, colors.bold};
    case Kind::Tilde: return {text.tilde, std::nullopt, colors.bold};
    case Kind::Underline: return {text.underline, std::nullopt, false};
    case Kind::Key: return {text.key, std::nullopt, colors.bold};
    case Kind::Separator: return {text.separator, std::nullopt, colors.bold};
    case Kind::Value: return {text.value, std::nullopt, false};
    case Kind::Logo: {
      TermColor color = named(named_color::kDefault);
      // A marker digit beyond the scheme's colours falls back to the terminal default, as no
      // marker does; bold still applies.
      if (style.logo_color && *style.logo_color < colors.ascii_colors.size()) {
        color = colors.ascii_colors[*style.logo_color];
      }
      return {color, std::nullopt, colors.bold};
    }
    case Kind::ChipForeground: return {chip_color(style, colors), std::nullopt, false};
    case Kind::ChipBackground: return {std::nullopt, chip_color(style, colors), false};
    case Kind::Sparkline: return {named(named_color::kGreen), std::nullopt, false};
    case Kind::Palette: {
      const uint8_t code =
          style.number < 8 ? static_cast<uint8_t>(style.number) : named_color::kDefault;
      return {std::nullopt, named(code), false};
    }
    case Kind::Plain: return {};
  }
  return {};
}

}  // namespace

void append_sanitized(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const Utf8Char c = decode_utf8(text);
    // Line feeds and tabs count as controls too, so a text can't break its line.
    const bool control = c.code <= 0x1F || (c.code >= 0x7F && c.code <= 0x9F);
    // A length of 1 marks a byte that didn't decode; a genuine U+FFFD takes three bytes and is
    // copied.
    if (control || (c.code == kReplacementChar && c.length == 1)) {
      append_utf8(out, kReplacementChar);
    } else {
      out.append(text.substr(0, c.length));
    }
    text.remove_prefix(c.length);
  }
}

std::string sgr_color(TermColor color, bool background) {
  switch (color.kind) {
    case TermColor::Kind::Named: {
      const int code = color.a;
      // Codes 0 to 7 map to 30..37, or 40..47 as background; the bright codes 9 to 16 map to
      // 90..97 or 100..107. Code 9 gives 90 + 9 - 9 = 90.
      if (code <= 7) return fmt::format("{}", (background ? 40 : 30) + code);
      if (code >= 9 && code <= 16) return fmt::format("{}", (background ? 100 : 90) + code - 9);
      // 8, and any code the program never makes: the terminal's default colour.
      return background ? "49" : "39";
    }
    case TermColor::Kind::Palette: return fmt::format("{};5;{}", background ? 48 : 38, color.a);
    case TermColor::Kind::Rgb:
      return fmt::format("{};2;{};{};{}", background ? 48 : 38, color.a, color.g, color.b);
  }
  return background ? "49" : "39";
}

std::string render_lines(const std::vector<StyledLine>& lines, const ColorScheme& colors) {
  std::string out;
  for (const StyledLine& line : lines) {
    for (const Segment& segment : line.segments) {
      const Look look = look_of(segment.style, colors);
      std::string params;
      const auto add = [&](std::string_view p) {
        if (!params.empty()) params.push_back(';');
        params.append(p);
      };
      if (look.foreground) add(sgr_color(*look.foreground, false));
      if (look.background) add(sgr_color(*look.background, true));
      if (look.bold) add("1");
      // Plain segments end up here and get neither a sequence nor a reset.
      if (params.empty()) {
        append_sanitized(out, segment.text);
        continue;
      }
      // A green foreground with bold gives "32;1" between the bracket and the m.
      out.append("\x1b[").append(params).append("m");
      append_sanitized(out, segment.text);
      out.append("\x1b[0m");
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace rg
